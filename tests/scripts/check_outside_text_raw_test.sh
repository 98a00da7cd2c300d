#!/usr/bin/env bash
# check_outside_text_raw_test.sh <check-outside-text-raw.sh>: runs the check on small trees,
# each one file naming outside text's raw accessor (and maybe an allow-list), and compares its
# verdict with the expected one. Each rule of the check has a row that changes verdict when the
# rule is switched off.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=verdict.sh
source "$(dirname "$0")/verdict.sh" "$1"

# case <name> <expected: pass|fail> <path under the tree> <the file's body> [allow-list]
case_() {
  local name=$1 expected=$2 path=$3 body=$4 allow=${5-}
  local tree="$work/$name"
  mkdir -p "$tree/${path%/*}" "$tree/scripts"
  printf '%s\n' "$body" >"$tree/$path"
  [ -n "$allow" ] && printf '%s\n' "$allow" >"$tree/scripts/outside-text-raw-allowed.txt"
  row "$name" "$expected" "$tree"
}

view='void View::show(const Folder &f) { label_->setText(f.name.rawForWire()); }'
case_ raw-in-a-view fail src/features/a/presentation/view.cpp "$view"
case_ raw-through-a-pointer fail src/features/a/presentation/view.cpp \
  'void View::show(const Folder *f) { label_->setText(f->name->rawForWire()); }'
case_ raw-by-member-pointer fail src/features/a/application/holder.cpp \
  'auto raw = std::mem_fn(&kit::OutsideText::rawForWire);'
case_ raw-split-over-lines fail src/app/shell/bar.cpp 'void Bar::set(const Item &i) { title_->setText(i.title.
    rawForWire()); }'
# A character literal holding a double quote is no string's start: what follows it is code.
case_ raw-after-a-quote-character fail src/features/a/presentation/view.cpp \
  'void View::show(const Folder &f) { quote_ = u'"'"'"'"'"'; label_->setText(f.name.rawForWire()); }'
case_ raw-in-another-kit-file fail src/kit/safe_html/untrusted_text.cpp "$view"
case_ raw-in-a-file-named-data fail src/features/a/presentation/data_view.cpp "$view"
case_ raw-in-data pass src/features/a/data/folder_repository.cpp \
  'QJsonObject body{{"name", folder.name.rawForWire()}};'
case_ raw-in-domain pass src/features/a/domain/folder.cpp 'bool Folder::same(const Folder &o) const { return name.rawForWire() == o.name.rawForWire(); }'
case_ raw-in-the-shown-forms pass src/kit/safe_html/outside_text.cpp \
  'QString OutsideText::oneLine() const { return rawForWire(); }'
case_ named-in-comments-and-strings-only pass src/features/a/presentation/view.cpp \
  '// rawForWire() is for the wire
/* not here: f.name.rawForWire() */
const char *kWhy = "rawForWire";
auto raw = R"(x.rawForWire())";'
case_ allowed-with-a-reason pass src/features/a/presentation/view.cpp "$view" \
  '# the list
src/features/a/presentation/view.cpp: sends the name as typed back to the server'
case_ allowed-without-a-reason fail src/features/a/presentation/view.cpp "$view" \
  'src/features/a/presentation/view.cpp:'
case_ allowed-but-unused fail src/features/a/presentation/view.cpp 'void View::show() {}' \
  'src/features/a/presentation/view.cpp: once needed'
verdicts
exit $failed
