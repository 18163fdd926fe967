#!/usr/bin/env bash
# Refreshes the translation sources in translations/ from every text the
# program passes through tr() or its forms under src/. Existing translations
# are kept; new texts arrive as unfinished and texts no longer in the sources
# are dropped. Translate the new entries (Qt Linguist, or by hand), then
# build: lrelease compiles them into <build>/bin/language/.
#
#   scripts/update-translations.sh            # all languages
#   LUPDATE=/path/to/lupdate scripts/update-translations.sh
set -euo pipefail
cd "$(dirname "$0")/.."

LUPDATE="${LUPDATE:-$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)}"

# file -> language of its translations. The program's texts are Simplified
# Chinese, so the Chinese file only needs entries where the wording differs.
declare -A LANGUAGES=(
  [translations/i18n_en.ts]=en_US
  [translations/i18n_zh_cn.ts]=zh_CN
  [translations/i18n_zh_tw.ts]=zh_TW
  [translations/i18n_fr.ts]=fr_FR
  [translations/i18n_de.ts]=de_DE
  [translations/i18n_es.ts]=es_ES
  [translations/i18n_pt.ts]=pt_PT
  [translations/i18n_ru.ts]=ru_RU
  [translations/i18n_ja.ts]=ja_JP
  [translations/i18n_ko.ts]=ko_KR
  [translations/i18n_th.ts]=th_TH
)

for ts in "${!LANGUAGES[@]}"; do
  # No source locations: line numbers would change with every edit and make
  # every merge of the .ts files conflict.
  "$LUPDATE" -silent -locations none -no-obsolete -source-language zh_CN \
    -target-language "${LANGUAGES[$ts]}" src -ts "$ts"
done

# List what still needs a translation. Every language but the source
# language itself must be complete (ui_tests checks it).
for ts in "${!LANGUAGES[@]}"; do
  [ "$ts" = translations/i18n_zh_cn.ts ] && continue
  missing=$(grep -c 'type="unfinished"' "$ts" || true)
  if [ "$missing" -gt 0 ]; then
    echo "$ts: $missing text(s) still need a translation:"
    awk '/<name>/ { gsub(/.*<name>|<\/name>.*/, ""); context = $0 }
         /<source>/ { gsub(/.*<source>|<\/source>.*/, ""); source = $0 }
         /type="unfinished"/ { print "  " context ": " source }' "$ts"
  fi
done
