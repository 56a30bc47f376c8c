'use strict';
const assert = require('node:assert/strict');
const test = require('node:test');

const addon = require('./addon');
const { CASES, readDeclensions } = require('./declensions');

const { flex } = addon;

test('the module exports the function flex', () => {
  assert.equal(typeof flex, 'function');
  assert.equal(flex.name, 'flex');
  assert.deepEqual(Object.keys(addon), ['flex']);
});

test('declines the table of names in every case', () => {
  const rows = readDeclensions();
  assert.ok(rows.length > 50);
  for (const row of rows) {
    CASES.forEach((caseName, i) => {
      assert.equal(
        flex(row.name, row.sex, caseName, row.kind, row.language),
        row.forms[i],
        `${row.language} ${row.kind} ${row.sex} ${row.name} ${caseName}`
      );
    });
  }
});

test('gives back the name for unusable values', () => {
  const cases = [
    ['only a name', ['Иван'], 'Иван'],
    ['empty name', ['', 0, 'Gen', 'names', 0], ''],
    ['language 2', ['Иван', 0, 'Gen', 'names', 2], 'Иван'],
    ['language -1', ['Иван', 0, 'Gen', 'names', -1], 'Иван'],
    ['unknown case', ['Иван', 0, 'Genitive', 'names', 0], 'Иван'],
    ['unknown kind', ['Иван', 0, 'Gen', 'patronymics', 0], 'Иван'],
    ['ends in a digit', ['Иван2', 0, 'Gen', 'names', 0], 'Иван2'],
    ['ends in a Latin letter in language 0', ['Ivan', 0, 'Gen', 'names', 0], 'Ivan'],
    ['Latin i in language 0', ['Дмитрi', 0, 'Gen', 'names', 0], 'Дмитрi'],
    ['Latin-1 letter outside cp1251', ['José', 0, 'Gen', 'names', 0], 'José'],
    ['emoji', ['Иван😀', 0, 'Gen', 'names', 0], 'Иван😀'],
    ['lone surrogate', ['Иван\uD800', 0, 'Gen', 'names', 0], 'Иван\uD800'],
    ['zero character', ['Иван\0', 0, 'Gen', 'names', 0], 'Иван\0'],
    ['zero character in the case', ['Иван', 0, 'Gen\0', 'names', 0], 'Иван'],
    ['a megabyte of name', ['я'.repeat(1 << 20), 0, 'Gen', 'names', 0], 'я'.repeat(1 << 20)],
  ];
  for (const [what, args, expected] of cases) {
    assert.equal(flex(...args), expected, what);
  }
});

test('declines text with cp1251 signs beyond two UTF-8 bytes', () => {
  assert.equal(flex('Мар’яна', 1, 'Ins', 'names', 1), 'Мар’яною');
  assert.equal(flex('Мар’яна', 1, 'Dat', 'names', 0), 'Мар’яне');
  assert.equal(flex('№ Иван', 0, 'Dat', 'names', 0), '№ Ивану');
});

test('declines up to 1024 bytes of cp1251', () => {
  // Cyrillic letters are one byte in cp1251 but two in UTF-8: the limit counts cp1251 bytes.
  for (const letter of ['а', 'x']) {
    const atLimit = letter.repeat(1023) + 'в';
    assert.equal(flex(atLimit, 0, 'Gen', 'surnames', 0), atLimit + 'а', `${letter} at the limit`);
    const pastLimit = letter + atLimit;
    assert.equal(flex(pastLimit, 0, 'Gen', 'surnames', 0), pastLimit, `${letter} past it`);
  }
});

test('never throws, whatever the arguments', () => {
  const throwing = {
    toString() {
      throw new Error('no text');
    },
    valueOf() {
      throw new Error('no number');
    },
  };
  const values = [
    undefined, null, 0, 1, -1, 42.9, NaN, Infinity, -Infinity, 2 ** 40, 'Иван', '', {}, [],
    ['Иван'], throwing, Symbol('x'), 10n, true, () => 1,
  ];
  for (let position = 0; position < 5; ++position) {
    for (const value of values) {
      const args = ['Иванов', 0, 'Ins', 'surnames', 0];
      args[position] = value;
      assert.doesNotThrow(() => flex(...args), `argument ${position}: ${String(typeof value)}`);
      assert.equal(typeof flex(...args), 'string');
    }
  }
});

test('converts the name as JavaScript would, or gives an empty string', () => {
  const throwing = {
    toString() {
      throw new Error('no text');
    },
  };
  assert.equal(flex(42), '42');
  assert.equal(flex(10n, 0, 'Gen', 'names', 0), '10');
  assert.equal(flex(undefined), 'undefined');
  assert.equal(flex({ toString: () => 'Иван' }, 0, 'Dat', 'names', 0), 'Ивану');
  assert.equal(flex(throwing, 0, 'Gen', 'names', 0), '');
  assert.equal(flex(Symbol('Иван'), 0, 'Gen', 'names', 0), '');
});

test('reads sex and language as truncated integers', () => {
  // A woman's surname in a man's form stays as it is; a man's takes -ым (-им in language 1).
  const cases = [
    ['sex 1 is female', 1, 0, 'Иванов'],
    ['sex 1.9 is 1', 1.9, 0, 'Иванов'],
    ['sex "1" is 1', '1', 0, 'Иванов'],
    ['sex 0 is male', 0, 0, 'Ивановым'],
    ['sex 2 is male', 2, 0, 'Ивановым'],
    ['NaN sex is male', NaN, 0, 'Ивановым'],
    ['Infinity sex is male', Infinity, 0, 'Ивановым'],
    ['sex 2^32 + 1 is out of range: male', 2 ** 32 + 1, 0, 'Ивановым'],
    ['a BigInt sex is male', 1n, 0, 'Ивановым'],
    ['a Symbol sex is male', Symbol('1'), 0, 'Ивановым'],
    ['language 1.7 is 1', 0, 1.7, 'Ивановим'],
    ['language "1" is 1', 0, '1', 'Ивановим'],
    ['NaN language is none', 0, NaN, 'Иванов'],
    ['Infinity language is none', 0, Infinity, 'Иванов'],
    ['language 2^32 is out of range: none', 0, 2 ** 32, 'Иванов'],
    ['a BigInt language is none', 0, 0n, 'Иванов'],
  ];
  for (const [what, sex, language, expected] of cases) {
    assert.equal(flex('Иванов', sex, 'Ins', 'surnames', language), expected, what);
  }
});
