#!/usr/bin/env python3
"""Checks every quoted include of the tree against the layer table (cmake/layers.txt).

Fails on an include the table does not allow, on production code that includes test code, on a
test that includes another subsystem's test code (shared doubles live in testing/, or are test
libraries the table names, which any test above them may include), on a table
that names a folder before it is listed, and on a circle between two folders.
Usage: check_layers.py [--root DIR] [--table FILE]
"""
import argparse
import fnmatch
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.cc', '.c', '.cpp')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


class Table:
    def __init__(self, path):
        self.order = []  # folders, lowest first
        self.names = {}  # folder -> the folders it names
        self.test_patterns = []
        self.test_libraries = []
        self.test_folders = []
        self.errors = []
        with open(path, encoding='utf-8') as lines:
            for number, line in enumerate(lines, 1):
                line = line.split('#', 1)[0].strip()
                if not line:
                    continue
                folder, _, rest = line.partition(':')
                folder, named = folder.strip(), rest.split()
                if folder == 'tests':
                    self.test_patterns = named
                    continue
                if folder == 'test libraries':
                    self.test_libraries += named
                    continue
                if folder == 'tests include':
                    self.test_folders = named
                    continue
                for below in named:
                    if below != '*' and below not in self.names:
                        self.errors.append(f'{path}:{number}: {folder} names {below}, '
                                           'which is not listed above it')
                self.order.append(folder)
                self.names[folder] = named
        self.allowed = {}
        for folder in self.order:
            allowed = {folder}
            for below in self.names[folder]:
                allowed |= {'*'} if below == '*' else self.allowed.get(below, set())
            self.allowed[folder] = allowed
        self.test_allowed = set()
        for folder in self.test_folders:
            if folder not in self.allowed:
                self.errors.append(f'{path}: tests include {folder}, which is not listed')
            self.test_allowed |= {folder} | (self.allowed.get(folder, set()) - {'*'})

    def folder_of(self, path):
        best = None
        for folder in self.order:
            if path.startswith(folder + '/') and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def may_include(self, folder, other, test=False):
        allowed = self.allowed[folder] | (self.test_allowed if test else set())
        return '*' in allowed or other in allowed

    def is_test(self, path):
        name = os.path.basename(path)
        return (any(fnmatch.fnmatch(name, pattern) for pattern in self.test_patterns) or
                self.is_test_library(path))

    def is_test_library(self, path):
        return any(fnmatch.fnmatch(path, pattern) for pattern in self.test_libraries)


def source_files(root):
    """Every source file of the tree, build trees and hidden folders left out."""
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if not d.startswith('.') and
                            not os.path.exists(os.path.join(directory, d, 'CMakeCache.txt')))
        if directory == root:
            continue
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root)


def find_circle(edges):
    """A list of directories that include each other in a circle, or None."""
    state = {}

    def visit(node, path):
        state[node] = 'open'
        path.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 'open':
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path)
                if found:
                    return found
        path.pop()
        state[node] = 'done'
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def check(root, table_path):
    table = Table(table_path)
    errors = list(table.errors)
    edges = {}
    for path in source_files(root):
        folder = table.folder_of(path)
        if folder is None:
            errors.append(f'{path}: its folder is not in {table_path}')
            continue
        test = table.is_test(path)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
            text = source.read()
        for match in INCLUDE.finditer(text):
            included = match.group(1)
            other = table.folder_of(included)
            if other is None:
                continue  # a dependency's header
            line = text.count('\n', 0, match.start()) + 1
            where = f'{path}:{line}: "{included}"'
            if table.is_test(included) and not table.may_include(folder, '*'):
                if not test:
                    errors.append(f'{where}: production code includes test code')
                elif table.is_test_library(included):
                    if not table.may_include(folder, other, test):
                        errors.append(f'{where}: {folder} may not include {other}')
                elif other != folder and other not in table.test_allowed:
                    errors.append(f'{where}: a test includes the test code of {other}')
            elif not table.may_include(folder, other, test):
                errors.append(f'{where}: {folder} may not include {other}')
            source_dir, included_dir = os.path.dirname(path), os.path.dirname(included)
            if not test and source_dir != included_dir:
                edges.setdefault(source_dir, set()).add(included_dir)
    circle = find_circle(edges)
    if circle:
        errors.append('folders include each other in a circle: ' + ' -> '.join(circle))
    return errors


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--table')
    args = parser.parse_args()
    table = args.table or os.path.join(args.root, 'cmake', 'layers.txt')
    errors = check(args.root, table)
    for error in errors:
        print(error)
    if errors:
        print(f'{len(errors)} include(s) against the layers in {table}')
        return 1
    print('layers: every include points down')
    return 0


if __name__ == '__main__':
    sys.exit(main())
