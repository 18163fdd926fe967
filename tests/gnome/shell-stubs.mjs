// Node module hooks that stand in for what GNOME Shell 45+ provides to an
// extension's ES modules: "gi://" libraries and the Shell's own
// "resource:///org/gnome/shell/..." modules. Enough to load and link the
// extension's module copy outside the Shell (check-module-copy.mjs).
const STUBS = {
    'resource:///org/gnome/shell/extensions/extension.js':
        'export class Extension { constructor(metadata) { this.metadata = metadata; this.path = metadata.path; } }',
    'resource:///org/gnome/shell/misc/config.js': "export const PACKAGE_VERSION = '45.0';",
    'resource:///org/gnome/shell/ui/main.js': 'export const layoutManager = {}; export const sessionMode = {};',
};

export async function resolve(specifier, context, nextResolve) {
    if (specifier.startsWith('gi://') || specifier.startsWith('resource://'))
        return {url: `stub:${specifier}`, shortCircuit: true};
    return nextResolve(specifier, context);
}

export async function load(url, context, nextLoad) {
    if (!url.startsWith('stub:'))
        return nextLoad(url, context);
    const specifier = url.slice('stub:'.length);
    let source = STUBS[specifier];
    if (source === undefined && specifier.startsWith('gi://'))
        source = 'export default new Proxy({}, {get: (target, name) => name});';
    if (source === undefined)
        throw new Error(`the extension imports ${specifier}, which the stubs do not know`);
    return {format: 'module', source, shortCircuit: true};
}
