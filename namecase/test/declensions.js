// Reads declensions.tsv, the table of names and their five case forms that the C++ tests share.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const CASES = ['Gen', 'Dat', 'Acc', 'Ins', 'Abl'];

function readDeclensions() {
  const text = fs.readFileSync(path.join(__dirname, 'declensions.tsv'), 'utf8');
  return text
    .split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => {
      const [language, kind, sex, name, ...forms] = line.trim().split(/\s+/);
      return { language: Number(language), kind, sex: sex === 'f' ? 1 : 0, name, forms };
    });
}

module.exports = { CASES, readDeclensions };
