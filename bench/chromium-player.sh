#!/usr/bin/env bash
# Makes the player page as chromium --app gets it in the benchmarks: the same
# files of player/, with the media addresses pointing at plain copies of the
# clips (without the two leading bytes stored media carry) and a stand-in for
# the program's side of the bridge (START at once, SYNC after every play, as
# the program does for one screen).
#
#   bench/chromium-player.sh PLAYER_SRC STATE_CONFIG SAMPLE_FILES PLAIN_DIR OUT_DIR
#
# PLAYER_SRC is player/, STATE_CONFIG the cache's player/state_config.json,
# SAMPLE_FILES the samples' files/ folder; PLAIN_DIR receives the plain
# clips of "aurora", OUT_DIR the page (OUT_DIR/dist/index.html).
set -euo pipefail
player_src="$1" state_config="$2" sample_files="$3" plain="$4" out="$5"

mkdir -p "$plain" "$out/dist"
for state in calm glow; do
  tail -c +3 "$sample_files/aurora_$state.mp4" >"$plain/aurora_$state.mp4"
done
cp -r "$player_src/." "$out/dist/"
cp "$state_config" "$out/"
sed -i "s|return 'haloscape://vesk/?theme=' + encodeURIComponent(theme) +|return 'file://$plain/' + theme + '_' + state + '.mp4'; void (|; s|'&state=' + encodeURIComponent(state);|0);|" \
  "$out/dist/player.js"
grep -q "file://$plain/" "$out/dist/player.js" ||
  { echo "the player's media addresses changed; update $0" >&2; exit 1; }
cat >"$out/dist/bridge.js" <<'EOF'
window.HaloscapeBridge = {
  publish: function (text) {
    var message = JSON.parse(text);
    if (message.type === 'PLAY' && message.data.playCount >= message.data.limitCount)
      setTimeout(function () { HaloscapeJSSDK.publish({type: 'SYNC', time: Date.now(), data: {}}); }, 0);
  }
};
window.addEventListener('load', function () {
  HaloscapeJSSDK.publish({type: 'START', time: Date.now(), data: {}});
});
EOF
sed -i 's|<script src="player.js"></script>|<script src="bridge.js"></script>\n<script src="player.js"></script>|' \
  "$out/dist/index.html"
