// Declensions per second through the addon's flex, over the names of the addon's test table.
//   TELVO_BUILD_DIR=build/release node bench/namecase_flex_bench.js
'use strict';
const { flex } = require('../namecase/test/addon');
const { CASES, readDeclensions } = require('../namecase/test/declensions');

const rows = readDeclensions();
const seconds = Number(process.env.BENCH_SECONDS || 2);

function runOnce() {
  let length = 0;
  for (const row of rows) {
    for (const caseName of CASES) {
      length += flex(row.name, row.sex, caseName, row.kind, row.language).length;
    }
  }
  return length;
}

runOnce(); // warm-up
let calls = 0;
let sink = 0;
const start = process.hrtime.bigint();
const end = start + BigInt(Math.round(seconds * 1e9));
let now = start;
while (now < end) {
  sink += runOnce();
  calls += rows.length * CASES.length;
  now = process.hrtime.bigint();
}
const elapsed = Number(now - start) / 1e9;
if (sink === 0) throw new Error('flex gave no output');
console.log(`flex: ${Math.round(calls / elapsed)} declensions/s (${calls} calls in ${elapsed.toFixed(2)} s)`);
