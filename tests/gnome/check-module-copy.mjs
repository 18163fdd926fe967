// Checks the GNOME Shell 45+ copy of the extension that the build makes
// from the 43-44 sources: every file is an ES module with no legacy import
// left, its imports link (each named import exists in the module it names),
// extension.js's default export is an Extension with enable() and
// disable(), and metadata.json declares 45 and later only.
//
//   node --experimental-loader ./shell-stubs.mjs check-module-copy.mjs DIR
import {readFileSync, readdirSync} from 'node:fs';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const dir = process.argv[2];
const failures = [];
const fail = message => failures.push(message);

const metadata = JSON.parse(readFileSync(join(dir, 'metadata.json'), 'utf8'));
if (!metadata['shell-version'].every(v => parseInt(v, 10) >= 45))
    fail(`metadata.json declares ${metadata['shell-version']}`);

for (const name of readdirSync(dir).filter(n => n.endsWith('.js'))) {
    const text = readFileSync(join(dir, name), 'utf8');
    if (/\bimports\.|^var /m.test(text))
        fail(`${name}: legacy import or export left`);
    try {
        await import(pathToFileURL(join(dir, name)).href);
    } catch (e) {
        fail(`${name}: ${e.message}`);
    }
}

if (!failures.length) {
    const {default: entry} = await import(pathToFileURL(join(dir, 'extension.js')).href);
    if (typeof entry !== 'function' || !(entry.prototype instanceof Extension))
        fail('extension.js: the default export is not a subclass of Extension');
    else if (typeof entry.prototype.enable !== 'function' || typeof entry.prototype.disable !== 'function')
        fail('extension.js: no enable() and disable()');
}

if (failures.length) {
    console.error(failures.join('\n'));
    process.exit(1);
}
console.log(`${dir}: an ES module copy for GNOME Shell ${metadata['shell-version'].join(', ')}`);
