/*
 * Holds the report's style sheet and script as raw string constants, which report_page.cpp writes
 * into the page unchanged. The two work together through the markup's class names, ids and data
 * attributes: the script sets the class filtered-out on a card, and the style sheet hides the
 * cards that bear it. A name changed here must change in the markup too, or the rule or lookup no
 * longer finds its element.
 */
#include "report/page_assets.h"

namespace calstool {

// A verdict's name is a class on its card and sets --verdict there, which colours both the card's
// top edge and the verdict label; a new verdict needs such a rule. The box without a preview
// counts its dashed border inside its 240px, so it stays as high as the others. A thumbnail wider
// than its card shrinks with its proportions kept, and long file names may break anywhere.
const char kReportStyle[] = R"(
:root { font-family: system-ui, -apple-system, "Segoe UI", sans-serif; color: #111827;
        --ok: #15803d; --warning: #b45309; --damaged: #b91c1c; }
body { margin: 0; background: #f3f4f6; }
header { position: sticky; top: 0; z-index: 1; background: #fff; padding: 12px 20px;
         border-bottom: 1px solid #d1d5db; }
h1 { font-size: 1.25rem; margin: 0 0 6px; }
.summary { margin: 0 0 6px; }
.summary .count { font-weight: 600; margin-right: 10px; }
.count.ok { color: var(--ok); }
.count.warning { color: var(--warning); }
.count.damaged { color: var(--damaged); }
.interrupted { margin: 0 0 6px; color: var(--damaged); font-weight: 600; }
.filter { font-size: .95rem; }
#shown { color: #6b7280; margin-left: 8px; }
main { display: grid; grid-template-columns: repeat(auto-fill, minmax(280px, 1fr)); gap: 16px;
       padding: 20px; }
.empty { padding: 20px; }
.card { background: #fff; border: 1px solid #d1d5db; border-top: 6px solid var(--verdict);
        border-radius: 6px; padding: 12px; overflow-wrap: anywhere; }
.card.ok { --verdict: var(--ok); }
.card.warning { --verdict: var(--warning); }
.card.damaged { --verdict: var(--damaged); }
.card.unsupported { --verdict: #6d28d9; }
.count.unsupported { color: #6d28d9; }
.codes { margin: 0 0 6px; font-size: .9rem; }
.codes .count { margin-right: 2px; }
.codes code { margin-right: 12px; }
.card.filtered-out { display: none; }
.checksum { font-family: ui-monospace, monospace; cursor: copy; }
.code { font-size: .8rem; color: #374151; }
.preview { display: flex; align-items: center; justify-content: center; height: 240px;
           background: #e5e7eb; }
.preview img { max-width: 100%; height: auto; background: #fff; box-shadow: 0 0 0 1px #9ca3af; }
.preview.none { flex-direction: column; gap: 4px; padding: 0 16px; text-align: center;
                color: #6b7280; border: 2px dashed #9ca3af; box-sizing: border-box; }
.preview.none strong { font-size: 1.1rem; }
.partial { margin: 6px 0 0; font-size: .85rem; color: var(--damaged); }
h2 { font-size: 1rem; margin: 10px 0 6px; font-family: ui-monospace, monospace; }
.verdict { display: inline-block; margin: 0; padding: 2px 10px; border-radius: 999px;
           background: var(--verdict); color: #fff; font-weight: 700; font-size: .8rem;
           text-transform: uppercase; letter-spacing: .04em; }
dl { display: grid; grid-template-columns: auto 1fr; gap: 2px 10px; margin: 8px 0 0;
     font-size: .9rem; }
dt { color: #6b7280; }
dd { margin: 0; }
.reasons { margin: 8px 0 0; padding-left: 18px; font-size: .9rem; }
)";

// Runs as soon as it is parsed, so the cards and the filter must stand before it in the page. A
// card shows when it passes both the tick box and the chosen code; the empty code passes every
// card. Codes are split at spaces and compared whole, so a code that merely begins another does
// not match it. Where the browser offers no clipboard, or refuses it, a click on a checksum does
// nothing. The closing apply() fills in the count before anything is changed.
const char kReportScript[] = R"(
'use strict';
(function () {
  var damagedOnly = document.getElementById('only-damaged');
  var codeOnly = document.getElementById('only-code');
  var shown = document.getElementById('shown');
  var cards = document.querySelectorAll('.card');
  function apply() {
    var code = codeOnly.value;
    var count = 0;
    cards.forEach(function (card) {
      var codes = (card.dataset.codes || '').split(' ');
      var wanted = (!damagedOnly.checked || card.classList.contains('damaged')) &&
                   (code === '' || codes.indexOf(code) >= 0);
      card.classList.toggle('filtered-out', !wanted);
      if (wanted) count++;
    });
    shown.textContent = 'showing ' + count + ' of ' + cards.length;
  }
  damagedOnly.closest('.filter').hidden = false;
  damagedOnly.addEventListener('change', apply);
  codeOnly.addEventListener('change', apply);
  document.querySelectorAll('.checksum').forEach(function (checksum) {
    checksum.addEventListener('click', function () {
      if (navigator.clipboard)
        navigator.clipboard.writeText(checksum.dataset.checksum).catch(function () {});
    });
  });
  apply();
})();
)";

} // namespace calstool
