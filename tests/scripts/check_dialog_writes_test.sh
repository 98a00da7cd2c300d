#!/usr/bin/env bash
# check_dialog_writes_test.sh <check-dialog-writes.sh>: runs the check on small trees, each a
# store that writes to the server, a dialog and either the code opening it or a page of its own,
# and compares its verdict with the expected one: a row for each rule the check enforces.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=verdict.sh
source "$(dirname "$0")/verdict.sh" "$1"

# The store every tree shares: server writes, one under a name widgets have too; a holder writing
# through the store; and the API client, whose reads go through the same sending function.
store='void Store::save(QString id, QString text) { api_->postJson(id, text); }
void Store::clear() { api_->deleteJson(QString()); }'
holder='void Holder::commit() { store_->save(QString(), QString()); }
#define COMMIT_ALL() holder_->commit()'
client='QCoro::Task<QJsonObject> MailApiClient::folders() { co_return co_await sendJson(QString()); }'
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

# tree <name> [another folder]: the shared files, in a tree of that name.
tree_() {
  local tree="$work/$1"
  mkdir -p ${2:+"$tree/$2"} "$tree/src/features/a/presentation" "$tree/src/features/a/data" "$tree/src/features/a/application" \
    "$tree/src/core/api"
  printf '%s\n' "$store" >"$tree/src/features/a/data/store.cpp"
  printf '%s\n' "$holder" >"$tree/src/features/a/application/holder.cpp"
  printf '%s\n' "$client" >"$tree/src/core/api/mail_api_client.cpp"
  printf '%s\n' "$asker" >"$tree/src/features/a/presentation/dialogs.cpp"
}

# case <name> <expected: pass|fail> <the opener's body>
case_() {
  local name=$1 expected=$2 opener=$3
  tree_ "$name"
  printf 'QCoro::Task<> View::act() {\n%s\n}\n' "$opener" >"$work/$name/src/features/a/presentation/view.cpp"
  row "$name" "$expected" "$work/$name"
}

# page <name> <expected: pass|fail> <code of a dialog's page> [its file under src/]
page() {
  local name=$1 expected=$2 code=$3 file=${4:-features/a/presentation/page.cpp}
  tree_ "$name" "src/${file%/*}"
  printf '%s\n' "$code" >"$work/$name/src/$file"
  row "$name" "$expected" "$work/$name"
}

case_ typed-answer-written fail '
    const std::optional<QString> name = co_await askName(this);
    if (name) store_->save(id_, *name);'
case_ copy-of-the-answer-written fail '
    const std::optional<QString> name = co_await askName(this);
    const QString typed = *name;
    auto call = [store = store_, typed] { store->save(QString(), typed); };'
case_ typed-answer-written-by-invoke fail '
    const std::optional<QString> name = co_await askName(this);
    std::invoke(&Store::save, store_, id_, *name);'
case_ typed-answer-written-by-macro fail '
#define SAVE_TYPED(text) store_->save(id_, text)
    const std::optional<QString> name = co_await askName(this);
    SAVE_TYPED(*name);'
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

# A dialog's page starting a server write itself: from its builder, from a class the builder makes,
# from a class taking the route (defined apart or in place), through a helper that writes.
page builder-writes fail '
void openIt(QWidget *w) {
    kit::AppDialogBuilder b = [api = api_](kit::AppDialogRoute &route) {
        auto *f = new QLineEdit;
        QObject::connect(f, &QLineEdit::returnPressed, [api, f] { api->postJson(QString(), f->text()); });
        return f;
    };
    kit::showAppDialog(w, b);
}'
page built-class-writes fail '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { store_->save(id_, edit_->text()); }'
page route-taking-class-writes fail '
NamePanel::NamePanel(kit::AppDialogRoute &route, QWidget *parent) : QWidget(parent) {}
void NamePanel::submit() { store_->save(id_, edit_->text()); }'
page class-in-place-writes fail '
class NamePanel : public QWidget {
public:
    NamePanel(kit::AppDialogRoute &route) {}
    void submit() { store_->save(id_, edit_->text()); }
};'
page writes-through-a-holder fail '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { holder_->commit(); }'
page widely-named-write-on-a-service fail '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { store_->clear(); }'
page member-pointer-connected fail '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::wire() { connect(done_, &QPushButton::clicked, holder_.get(), &Holder::commit); }'
page invoked-member-pointer fail '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { std::invoke(&Store::save, store_, id_, edit_->text()); }'
page stored-member-pointer-on-a-service fail '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { const auto wipe = &Store::clear; (store_.get()->*wipe)(); }'
page writing-macro fail '
#define SAVE_TYPED(text) \
    store_->save(id_, text)
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { SAVE_TYPED(edit_->text()); }'
page macro-used-in-another-file fail '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { COMMIT_ALL(); }'
# What a page may do: clear its own field, read through the client, write through the editor's
# save, be a flow that holds its own dismissal; a write in a comment or in kit is no page's.
page widely-named-call-on-a-widget pass '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { edit_->clear(); }'
page widget-member-pointer-connected pass '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::wire() { connect(done_, &QPushButton::clicked, edit_, &QLineEdit::clear); }'
page macro-writing-nothing pass '
#define CLEAR_FIELD() edit_->clear()
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { CLEAR_FIELD(); }'
page widget-call-makes-no-writer pass '
void Form::wipe() { edit_->clear(); }
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { form_->wipe(); }'
page reads-through-the-client pass '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { api_->folders(); }'
page writes-in-the-editor-save pass '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() {
    kit::EditorSave save = [store = store_](QVariant value) -> QCoro::Task<std::optional<QString>> {
        store->save(QString(), value.toString());
        co_return std::nullopt;
    };
}'
page flow-holding-its-dismissal pass '
QWidget *buildIt(kit::AppDialogRoute &route) {
    route.setDismissalCheck([] { return true; });
    return new AddAccountFlow(nullptr);
}
void AddAccountFlow::finish() { store_->save(id_, edit_->text()); }'
page write-in-a-comment pass '
QWidget *buildIt(kit::AppDialogRoute &route) { return new NamePanel(nullptr); }
void NamePanel::submit() { /* store_->save(id_, edit_->text()); */ label_->setText(QString()); }'
page kit-itself pass '
QWidget *kitPage(kit::AppDialogRoute &route) { api_->postJson(QString(), QString()); return nullptr; }' \
  kit/dialogs/editor.cpp
verdicts

# Rows standing on one rule each: a copy of the check with that rule switched off lets the row
# through.
switched_off invoked-member-pointer the-member-pointer-rule 's/    for m in member.finditer(body):/    for m in member.finditer(""):/'
switched_off typed-answer-written-by-invoke the-member-pointer-rule 's/    for m in member.finditer(body):/    for m in member.finditer(""):/'
switched_off writing-macro the-macro-rule 's/^macros = {.*}$/macros = {}/'
switched_off typed-answer-written-by-macro the-macro-rule 's/^macros = {.*}$/macros = {}/'
exit $failed
