# Turns a module of the extension as GNOME Shell 43-44 load it (the legacy
# importer) into an ES module for GNOME Shell 45 and later. The sources keep
# to the few forms below; the build fails when a legacy import is left over
# (see CMakeLists.txt).
/^\/\* exported .*\*\/$/d
/^const Me = imports\.misc\.extensionUtils\.getCurrentExtension\(\);$/d
s|^const ([A-Za-z]+) = imports\.gi\.([A-Za-z]+);$|import \1 from 'gi://\2';|
s|^const ([A-Za-z]+) = imports\.ui\.([A-Za-z]+);$|import * as \1 from 'resource:///org/gnome/shell/ui/\2.js';|
s|^const ([A-Za-z]+) = imports\.misc\.([A-Za-z]+);$|import * as \1 from 'resource:///org/gnome/shell/misc/\2.js';|
s|^const \{([A-Za-z, ]+)\} = Me\.imports\.([a-z]+);$|import {\1} from './\2.js';|
s|^var ([A-Za-z_]+) = |export const \1 = |
