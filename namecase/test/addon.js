// Loads the built addon from TELVO_BUILD_DIR (a CMake build tree), or from the tree that
// ./dev.sh builds when it is unset.
'use strict';
const path = require('node:path');

const root = path.join(__dirname, '..', '..');
const buildDir = process.env.TELVO_BUILD_DIR || path.join(root, 'build', 'release');

module.exports = require(path.join(buildDir, 'namecase', 'namecase.node'));
