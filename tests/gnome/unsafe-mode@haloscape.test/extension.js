/* exported init */
// Test-only: unsafe mode makes the shell answer Eval and take screenshots
// for any caller on the session bus.
function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
        },
        disable() {
            global.context.unsafe_mode = false;
        },
    };
}
