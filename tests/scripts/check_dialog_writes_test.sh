#!/usr/bin/env bash
# check_dialog_writes_test.sh <check-dialog-writes.sh>: runs the check on small trees, each a
# store that writes to the server, a dialog and the code opening it, and compares its verdict
# with the expected one.
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# shellcheck source=verdict.sh
source "$(dirname "$0")/verdict.sh"

# The store every tree shares: one server write.
store='void Store::save(QString id, QString text) { api_->postJson(id, text); }'
# A dialog where something is typed, shown by the plain call; and a picker typing nothing.
asker='QCoro::Task<std::optional<QString>> askName(QWidget *w) {
    kit::AppDialogBuilder b = [](kit::AppDialogRoute &route) { auto *f = new QLineEdit; return f; };
    const QVariant answer = co_await kit::showAppDialog(w, b);
    co_return answer.toString();
}
QCoro::Task<std::optional<int>> pickLevel(QWidget *w) {
    kit::AppDialogBuilder b = [](kit::AppDialogRoute &route) { return new QListView; };
    const QVariant answer = co_await kit::showAppDialog(w, b);
    co_return answer.toInt();
}'

# case <name> <expected: pass|fail> <the opener's body>
case_() {
  local name=$1 expected=$2 opener=$3
  local tree="$work/$name"
  mkdir -p "$tree/src/features/a/presentation" "$tree/src/features/a/data"
  printf '%s\n' "$store" >"$tree/src/features/a/data/store.cpp"
  printf '%s\n' "$asker" >"$tree/src/features/a/presentation/dialogs.cpp"
  printf 'QCoro::Task<> View::act() {\n%s\n}\n' "$opener" >"$tree/src/features/a/presentation/view.cpp"
  expect_verdict "$name" "$expected" "$tree"
}

case_ typed-answer-written fail '
    const std::optional<QString> name = co_await askName(this);
    if (name) store_->save(id_, *name);'
case_ copy-of-the-answer-written fail '
    const std::optional<QString> name = co_await askName(this);
    const QString typed = *name;
    auto call = [store = store_, typed] { store->save(QString(), typed); };'
case_ typed-answer-shown-only pass '
    const std::optional<QString> name = co_await askName(this);
    label_->setText(*name);
    store_->save(id_, QString());'
case_ picked-answer-written pass '
    const std::optional<int> level = co_await pickLevel(this);
    store_->save(id_, QString::number(*level));'
case_ written-through-the-editor pass '
    kit::EditorSave save = [store = store_](QVariant value) -> QCoro::Task<std::optional<QString>> {
        store->save(QString(), value.toString());
        co_return std::nullopt;
    };
    const QVariant name = co_await kit::showEditorUntilSaved(this, builder_, save, {});'
exit $failed
