#!/usr/bin/env python3
"""Reads the constant tables of the iLBC codec out of the text of RFC 3951 (its Appendix A.8,
constants.c), checks them against every value and formula the RFC's prose states, and writes
them as audio/codecs/ilbc/standard_tables.h.

  python3 tools/ilbc_tables.py RFC3951_TXT [OUTPUT]     write the header (default: the tree's)
  python3 tools/ilbc_tables.py RFC3951_TXT --check      exit 1 unless the tree's header matches

The tables are data of the standard: nothing here designs them, it only moves them into C++.
"""
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(os.path.dirname(HERE), 'audio', 'codecs', 'ilbc',
                              'standard_tables.h')

# RFC name -> (our name, C++ element type, what the table is).
FLOAT_TABLES = [
    ('hpi_zero_coefsTbl', 'kInputHighPassZeros', 'input high-pass (90 Hz) numerator'),
    ('hpi_pole_coefsTbl', 'kInputHighPassPoles', 'input high-pass denominator, [0] is 1'),
    ('hpo_zero_coefsTbl', 'kOutputHighPassZeros', 'output high-pass (65 Hz) numerator'),
    ('hpo_pole_coefsTbl', 'kOutputHighPassPoles', 'output high-pass denominator, [0] is 1'),
    ('lpFilt_coefsTbl', 'kEnhancerDownsamplingFilter',
     'low-pass taps of the enhancer\'s 2:1 down-sampling for its pitch estimate'),
    ('state_sq3Tbl', 'kStateQuantizer', 'the 3-bit start-state sample levels'),
    ('state_frgqTbl', 'kStateMaxLevels', 'the 6-bit start-state scale levels, log10 of the peak'),
    ('cbfiltersTbl', 'kCodebookExpansionFilter',
     'the expanded codebook section\'s FIR: out[k] = sum_i f[i] * mem[k + 4 - i]'),
    ('gain_sq3Tbl', 'kGainLevels3Bit', 'third-stage gains, times the scale'),
    ('gain_sq4Tbl', 'kGainLevels4Bit', 'second-stage gains, times the scale'),
    ('gain_sq5Tbl', 'kGainLevels5Bit', 'first-stage gains'),
    ('polyphaserTbl', 'kEnhancerUpsamplingFilters',
     'four 7-tap phases of the enhancer\'s quarter-sample up-sampling'),
    ('enh_plocsTbl', 'kEnhancerPeriodLocations',
     'sample positions in the enhancer buffer where its pitch periods hold'),
    ('lsfmeanTbl', 'kLsfMean', 'mean LSF vector (radians), the first frame\'s "previous" LSFs'),
    ('lsf_weightTbl_30ms', 'kLsfWeights30Ms',
     'per sub-block weight of the first vector of each 30 ms interpolation pair'),
    ('lsf_weightTbl_20ms', 'kLsfWeights20Ms',
     'per sub-block weight of the previous frame\'s LSFs in 20 ms frames'),
    ('lpc_winTbl', 'kLpcHanningWindow', '240-sample Hanning window of the first 30 ms analysis'),
    ('lpc_asymwinTbl', 'kLpcAsymmetricWindow', 'asymmetric window of the last analysis'),
    ('lpc_lagwinTbl', 'kLpcLagWindow', 'autocorrelation lag window with the white-noise floor'),
    ('lsfCbTbl', 'kLsfCodebook', 'the three LSF split codebooks, one after the other'),
]
INT_TABLES = [
    ('dim_lsfCbTbl', 'kLsfSplitDims', 'LSFs in each split'),
    ('size_lsfCbTbl', 'kLsfSplitSizes', 'vectors in each split codebook'),
    ('memLfTbl', 'kSubBlockCodebookMemory', 'codebook memory of each 40-sample sub-block'),
]
INT_SCALARS = [('stMemLTbl', 'kStartStateCodebookMemory',
                'codebook memory of the 22/23-sample part of the start state')]
SEARCH_RANGE = ('search_rangeTbl', 'kCodebookSearchRange',
                'searched base-section vectors by coded block (0: the start state\'s part) '
                'and stage')
ULP_TABLES = [('ULP_20msTbl', 'kBitAllocation20Ms'), ('ULP_30msTbl', 'kBitAllocation30Ms')]
# The members of iLBC_ULP_Inst_t in order, with the number of rows the codec uses of each.
ULP_MEMBERS = [('lsf', 6), ('start', 0), ('state_first', 0), ('scale', 0), ('state_sample', 0),
               ('extra_cb_index', 3), ('extra_cb_gain', 3), ('cb_index', (4, 3)),
               ('cb_gain', (4, 3))]


class TableError(Exception):
    pass


def section(text, title, next_title):
    """The lines of an appendix section, without page breaks, headers and footers."""
    start = text.find('\n' + title + '\n')
    end = text.find('\n' + next_title + '\n', start + 1)
    if start < 0 or end < 0:
        raise TableError('section %r not found' % title)
    return strip_pages(text[start:end])


def strip_pages(text):
    kept = []
    for line in text.split('\n'):
        line = line.replace('\f', '')
        if re.match(r'^(Andersen, et al\.|RFC 3951 )', line):
            continue
        kept.append(line)
    return '\n'.join(kept)


def number(expression):
    expression = expression.replace('(float)', '').strip()
    if not re.fullmatch(r'[-+0-9.()/ ]+', expression):
        raise TableError('not a number: %r' % expression)
    return eval(expression, {'__builtins__': {}})  # digits, signs, points and slashes only


def flatten(braced):
    """The numbers of a braced C initializer, in order."""
    return [number(item) for item in re.split(r'[{},]', braced) if item.strip()]


def declarations(code):
    code = re.sub(r'/\*.*?\*/', '', code, flags=re.S)
    found = {}
    for match in re.finditer(r'(?:const\s+)?(?:float|int|iLBC_ULP_Inst_t)\s+(\w+)\s*'
                             r'((?:\[[^\]]*\])*)\s*=\s*({.*?}|[^;{]+)\s*;', code, flags=re.S):
        name, _, value = match.groups()
        found[name] = flatten(value) if value.startswith('{') else [number(value)]
    return found


def ulp_table(values):
    """iLBC_ULP_Inst_t's initializer as our members, each class triple without the two padding
    columns (checked to be zero)."""
    columns = 5
    if len(values) % columns:
        raise TableError('bit allocation not in rows of five')
    rows = [values[i:i + columns] for i in range(0, len(values), columns)]
    for row in rows:
        if row[3] or row[4]:
            raise TableError('bit allocation padding is not zero: %r' % row)
    triples = [[int(v) for v in row[:3]] for row in rows]
    members, at = {}, 0
    for name, shape in ULP_MEMBERS:
        if shape == 0:
            members[name] = triples[at]
            at += 1
        elif isinstance(shape, int):
            members[name] = triples[at:at + shape]
            at += shape
        else:
            blocks, stages = shape
            members[name] = [triples[at + b * stages:at + (b + 1) * stages] for b in range(blocks)]
            at += blocks * stages
    if at != len(triples):
        raise TableError('bit allocation has %d rows, expected %d' % (len(triples), at))
    return members


def prose_list(text, name):
    """The numbers of `name[...] = {...}` as the prose writes them (spaces may separate)."""
    match = re.search(re.escape(name) + r'\s*\[[^\]]*\]\s*=\s*{([^}]*)}', text)
    if not match:
        raise TableError('prose does not state %s' % name)
    return [float(v) for v in re.split(r'[\s,]+', match.group(1)) if v]


def expect_close(what, table, expected, tolerance):
    if len(table) != len(expected):
        raise TableError('%s: %d values, the prose has %d' % (what, len(table), len(expected)))
    for i, (a, b) in enumerate(zip(table, expected)):
        if abs(a - b) > tolerance:
            raise TableError('%s[%d] = %r, the prose gives %r' % (what, i, a, b))


def bitstream_rows(prose):
    """Table 3.2 as a list of (label, 20 ms cell, 30 ms cell); a cell is (bits, classes) or None
    for NA. Sum rows are left out; the final SUM row is returned apart."""
    start = prose.find('Bitstream structure:')
    end = prose.find('Table 3.2.', start)
    rows, total = [], None
    for line in prose[start:end].split('\n'):
        cells = line.split('|')
        if len(cells) < 3:
            if 'SUM' in line:
                total = [(int(m[0]), [int(v) for v in m[1:]]) for m in
                         re.findall(r'(\d+) <(\d+),(\d+),(\d+)>', line)]
            continue
        parsed = []
        for cell in cells[1:3]:
            match = re.search(r'(\d+) <(\d+),(\d+),(\d+)>', cell)
            parsed.append((int(match.group(1)), [int(v) for v in match.groups()[1:]])
                          if match else (None if 'NA' in cell else 'other'))
        label = cells[0].strip()
        if 'other' in parsed or label.startswith(':') or 'Sum' in label:
            continue
        rows.append((label, parsed[0], parsed[1]))
    if total is None or len(total) != 2:
        raise TableError('Table 3.2 has no SUM row')
    return rows, total


def check_bit_allocation(prose, ulp):
    rows, total = bitstream_rows(prose)
    for column, (mode, state_len) in enumerate([('20', 57), ('30', 58)]):
        table = ulp['ULP_%smsTbl' % mode]
        fields = [table['lsf'][k] for k in range(6)]
        fields += [table['start'], table['state_first'], table['scale']]
        samples = [r for r in rows if re.search(r'\bSample \d+$', r[0])]
        fields += [table['state_sample']] * (len(samples))
        fields += table['extra_cb_index'] + table['extra_cb_gain']
        fields += [s for block in table['cb_index'] for s in block]
        fields += [s for block in table['cb_gain'] for s in block]
        cells = [r[1 + column] for r in rows]
        empty = cells.pop()
        if empty != (1, [0, 0, 1]):
            raise TableError('Table 3.2: the empty frame indicator is %r' % (empty,))
        if len(cells) != len(fields):
            raise TableError('Table 3.2 has %d rows, the allocation %d' % (len(cells), len(fields)))
        for (label, *_), cell, triple in zip(rows, cells, fields):
            expected = (sum(triple), triple) if sum(triple) else None
            if re.search(r'\bSample \d+$', label) and cell is None:
                expected = None
            if cell != expected:
                raise TableError('%s ms %s: Table 3.2 has %r, the allocation %r' %
                                 (mode, label, cell, triple))
        classes = [0, 0, 1]
        for triple in fields[:9] + fields[9 + len(samples):]:
            classes = [c + t for c, t in zip(classes, triple)]
        classes = [c + t * state_len for c, t in zip(classes, table['state_sample'])]
        if (sum(classes), classes) != total[column]:
            raise TableError('%s ms: %r bits, Table 3.2 sums to %r' %
                             (mode, (sum(classes), classes), total[column]))


def cutoff_hz(zeros, poles):
    """The -3 dB frequency of a high-pass biquad at 8000 Hz."""
    def gain(f):
        w = 2 * math.pi * f / 8000
        z = complex(math.cos(w), -math.sin(w))
        return abs((zeros[0] + zeros[1] * z + zeros[2] * z * z) /
                   (poles[0] + poles[1] * z + poles[2] * z * z))
    passband = gain(2000)
    f = 1.0
    while gain(f) < passband / math.sqrt(2):
        f += 0.25
    return f


def check_against_prose(prose, t, ulp):
    """Every table value and formula that the RFC's sections 3 and 4 state."""
    for name in ['lsfmeanTbl', 'state_frgqTbl', 'state_sq3Tbl', 'gain_sq5Tbl', 'gain_sq4Tbl',
                 'gain_sq3Tbl']:
        expect_close(name, t[name], prose_list(prose, name), 0)
    expect_close('size_lsfCbTbl', t['size_lsfCbTbl'], prose_list(prose, 'size_lsfCbTbl'), 0)
    # Section 3.6.3.2 lists the expansion filter in the order it multiplies x(k - i + 4).
    expect_close('cbfiltersTbl', t['cbfiltersTbl'][::-1], prose_list(prose, 'cbfiltersTbl'), 0)
    # Section 4.6.2's four up-sampling filters, one after the other.
    phases = []
    for k in range(1, 5):
        match = re.search(r'upsFilter%d\[7\]=\{([^}]*)\}' % k, prose)
        phases += [float(v) for v in match.group(1).split()]
    expect_close('polyphaserTbl', t['polyphaserTbl'], phases, 0)
    # Section 3.2.1's windows, written with six decimals.
    blockl = 240
    hanning = [0.5 * (1 - math.cos(2 * math.pi * (i + 1) / (blockl + 1))) for i in range(120)]
    expect_close('lpc_winTbl', t['lpc_winTbl'], hanning + hanning[::-1], 1e-4)
    asym = [math.sin(math.pi * (i + 1) / 441) ** 2 for i in range(220)]
    asym += [math.cos((i - 220) * math.pi / 40) for i in range(220, 240)]
    expect_close('lpc_asymwinTbl', t['lpc_asymwinTbl'], asym, 1e-4)
    lag = [1.0001] + [math.exp(-0.5 * (2 * math.pi * 60.0 * i / 8000) ** 2) for i in range(1, 11)]
    expect_close('lpc_lagwinTbl', t['lpc_lagwinTbl'], lag, 1e-6)
    # Sections 3.2.6 and 3.2.7: the interpolation weights.
    expect_close('lsf_weightTbl_20ms', t['lsf_weightTbl_20ms'], [(4 - n) / 4 for n in range(1, 5)],
                 1e-7)
    expect_close('lsf_weightTbl_30ms', t['lsf_weightTbl_30ms'], [0.5, 1, 2 / 3, 1 / 3, 0, 0], 1e-7)
    # Section 3.2.4: three splits of 3, 3 and 4 LSFs; 64 + 128 + 128 vectors.
    expect_close('dim_lsfCbTbl', t['dim_lsfCbTbl'], [3, 3, 4], 0)
    expect_close('lsfCbTbl size', [len(t['lsfCbTbl'])], [64 * 3 + 128 * 3 + 128 * 4], 0)
    # Section 3.6: memory of 147 samples for sub-blocks, 85 for the start state's remainder.
    expect_close('memLfTbl', t['memLfTbl'], [147] * 4, 0)
    expect_close('stMemLTbl', t['stMemLTbl'], [85], 0)
    # Figures 4.3 and 4.4: the enhancer's eight 80-sample blocks, periods at their centres.
    expect_close('enh_plocsTbl', t['enh_plocsTbl'], [40 + 80 * i for i in range(8)], 0)
    # Sections 3.1 and 4.8: high-pass cut-offs of 90 and 65 Hz.
    for zeros, poles, hz in [('hpi_zero_coefsTbl', 'hpi_pole_coefsTbl', 90),
                             ('hpo_zero_coefsTbl', 'hpo_pole_coefsTbl', 65)]:
        if abs(cutoff_hz(t[zeros], t[poles]) - hz) > 5:
            raise TableError('%s cuts off at %.1f Hz, not %d' %
                             (zeros, cutoff_hz(t[zeros], t[poles]), hz))
        expect_close(poles + '[0]', t[poles][:1], [1.0], 0)
    # Section 3.6.3, Table 3.1: stage-1 codebooks search (lMem - lTarget + 1) base vectors at most.
    ranges = t['search_rangeTbl']
    for block in range(5):
        for stage in range(3):
            limit = 85 - 22 + 1 if block == 0 else 147 - 40 + 1
            if not 0 < ranges[block * 3 + stage] <= limit:
                raise TableError('search range %d, %d is %d' %
                                 (block, stage, ranges[block * 3 + stage]))
    check_bit_allocation(prose, ulp)


def c_float(value):
    text = '%.9g' % value
    if 'e' not in text and '.' not in text:
        text += '.0'
    return text + 'f'


def emit_array(lines, name, element, values, comment, per_line=6, fmt=str):
    lines.append('// %s' % comment[0].upper() + comment[1:] + '.')
    lines.append('constexpr %s %s[%d] = {' % (element, name, len(values)))
    for i in range(0, len(values), per_line):
        lines.append('    ' + ', '.join(fmt(v) for v in values[i:i + per_line]) + ',')
    lines.append('};')
    lines.append('')


def triple(values):
    return '{%s}' % ', '.join(str(v) for v in values)


def render(t, ulp):
    lines = [
        '// Generated by tools/ilbc_tables.py from the text of RFC 3951 (Appendix A.8); do not '
        'edit.',
        '// The constant tables of the iLBC codec, checked against the values and formulas of '
        'the RFC\'s',
        '// sections 3 and 4. Constant data; any thread.',
        '#ifndef AUDIO_CODECS_ILBC_STANDARD_TABLES_H_',
        '#define AUDIO_CODECS_ILBC_STANDARD_TABLES_H_',
        '',
        '#include <cstdint>',
        '',
        'namespace webrtc {',
        'namespace ilbc {',
        '',
        '// The layout is the generator\'s.',
        '// clang-format off',
        '',
    ]
    for rfc_name, name, comment in FLOAT_TABLES:
        emit_array(lines, name, 'float', t[rfc_name], comment, fmt=c_float)
    for rfc_name, name, comment in INT_TABLES:
        emit_array(lines, name, 'int', [int(v) for v in t[rfc_name]], comment, per_line=12)
    for rfc_name, name, comment in INT_SCALARS:
        lines.append('// %s.' % (comment[0].upper() + comment[1:]))
        lines.append('constexpr int %s = %d;' % (name, int(t[rfc_name][0])))
        lines.append('')
    rfc_name, name, comment = SEARCH_RANGE
    ranges = [int(v) for v in t[rfc_name]]
    lines.append('// %s.' % (comment[0].upper() + comment[1:]))
    lines.append('constexpr int %s[5][3] = {' % name)
    lines += ['    %s,' % triple(ranges[i:i + 3]) for i in range(0, 15, 3)]
    lines.append('};')
    lines.append('')
    lines += [
        '// Bits of each coded value in the three sensitivity classes of RFC 3951 section 3.8; '
        'a value\'s',
        '// most significant bits go to the lowest class. The start state\'s samples share one '
        'entry.',
        'struct BitAllocation {',
        '  int8_t lsf[6][3];',
        '  int8_t start[3];',
        '  int8_t state_first[3];',
        '  int8_t scale[3];',
        '  int8_t state_sample[3];',
        '  int8_t extra_cb_index[3][3];',
        '  int8_t extra_cb_gain[3][3];',
        '  int8_t cb_index[4][3][3];',
        '  int8_t cb_gain[4][3][3];',
        '};',
        '',
    ]
    for rfc_name, name in ULP_TABLES:
        table = ulp[rfc_name]
        parts = []
        for member, shape in ULP_MEMBERS:
            value = table[member]
            if shape == 0:
                parts.append(triple(value))
            elif isinstance(shape, int):
                parts.append('{%s}' % ', '.join(triple(v) for v in value))
            else:
                blocks = ['        {%s},' % ', '.join(triple(s) for s in block) for block in value]
                parts.append('{\n' + '\n'.join(blocks) + '\n    }')
        lines.append('constexpr BitAllocation %s = {' % name)
        for part in parts:
            lines.append('    %s,' % part)
        lines.append('};')
        lines.append('')
    lines += ['// clang-format on', '', '} // namespace ilbc', '} // namespace webrtc', '',
              '#endif // AUDIO_CODECS_ILBC_STANDARD_TABLES_H_', '']
    return '\n'.join(lines)


def generate(rfc_text):
    code = section(rfc_text, 'A.8.  constants.c', 'A.9.  anaFilter.h')
    found = declarations(code)
    wanted = ([n for n, _, _ in FLOAT_TABLES] + [n for n, _, _ in INT_TABLES] +
              [n for n, _, _ in INT_SCALARS] + [SEARCH_RANGE[0]] + [n for n, _ in ULP_TABLES])
    missing = [name for name in wanted if name not in found]
    if missing:
        raise TableError('constants.c lacks %s' % ', '.join(missing))
    ulp = {name: ulp_table(found[name]) for name, _ in ULP_TABLES}
    prose = strip_pages(rfc_text[:rfc_text.find('\nAPPENDIX A.')])
    check_against_prose(prose, found, ulp)
    return render(found, ulp)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding='ascii') as f:
        rfc_text = f.read()
    try:
        header = generate(rfc_text)
    except TableError as error:
        sys.stderr.write('ilbc_tables: %s\n' % error)
        return 1
    if len(argv) > 2 and argv[2] == '--check':
        with open(DEFAULT_OUTPUT, encoding='ascii') as f:
            if f.read() != header:
                sys.stderr.write('ilbc_tables: %s differs from the RFC\'s tables\n' %
                                 DEFAULT_OUTPUT)
                return 1
        return 0
    with open(argv[2] if len(argv) > 2 else DEFAULT_OUTPUT, 'w', encoding='ascii') as f:
        f.write(header)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
