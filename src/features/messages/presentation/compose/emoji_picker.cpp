/*
 * Lets the user pick an emoji from a fixed, categorised set and puts an emoji into a rich text
 * body. The picker is a coroutine: it shows a dialog whose chips refill one shared grid, and a
 * click on a grid cell closes the dialog route with that cell's text, which becomes the awaited
 * result. The category table drives the chips, their labels and the grid alike. Inserting is a
 * separate step that the picker does not perform itself, so picking alone leaves the text
 * unchanged.
 */
#include "features/messages/presentation/compose/emoji_picker.h"

#include "core/widgets/provided.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/richtext/rich_text_controller.h"
#include "l10n/l10n.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order is the display order, and the first category is the one shown on opening,
// so the list must not become empty. The keys are identifiers rather than display text: they
// select the translated label and form part of the chips' object names, so a renamed key must also
// be changed in emojiCategoryLabel.
const QList<QPair<QString, QStringList>> &emojiSet()
{
    static const QList<QPair<QString, QStringList>> set = {
        {QStringLiteral("Souriants"),
         {QStringLiteral("😀"),    QStringLiteral("😃"),    QStringLiteral("😄"),    QStringLiteral("😁"),
          QStringLiteral("😆"),    QStringLiteral("😅"),    QStringLiteral("😂"),    QStringLiteral("🙂"),
          QStringLiteral("😉"),    QStringLiteral("😊"),    QStringLiteral("😍"),    QStringLiteral("🥰"),
          QStringLiteral("😘"),    QStringLiteral("😎"),    QStringLiteral("🤗"), QStringLiteral("🤔"),
          QStringLiteral("😐"),    QStringLiteral("😴"),    QStringLiteral("🥳"), QStringLiteral("😇"),
          QStringLiteral("🙃"), QStringLiteral("😢"),    QStringLiteral("😭"),    QStringLiteral("😤"),
          QStringLiteral("😡"),    QStringLiteral("🤯"), QStringLiteral("😱"),    QStringLiteral("🤒"),
          QStringLiteral("🤝"), QStringLiteral("🙏")}},
        {QStringLiteral("Gestes"),
         {QStringLiteral("👍"),      QStringLiteral("👎"),      QStringLiteral("👌"),
          QStringLiteral("✌️"), QStringLiteral("🤞"),   QStringLiteral("👏"),
          QStringLiteral("🙌"),      QStringLiteral("👋"),      QStringLiteral("🤙"),
          QStringLiteral("💪"),      QStringLiteral("☝️"), QStringLiteral("👆"),
          QStringLiteral("👇"),      QStringLiteral("👈"),      QStringLiteral("👉"),
          QStringLiteral("✋"),      QStringLiteral("🤚"),   QStringLiteral("🖐️"),
          QStringLiteral("✊"),      QStringLiteral("👊")}},
        {QStringLiteral("Cœurs"),
         {QStringLiteral("❤️"), QStringLiteral("🧡"), QStringLiteral("💛"), QStringLiteral("💚"),
          QStringLiteral("💙"), QStringLiteral("💜"), QStringLiteral("🖤"), QStringLiteral("🤍"),
          QStringLiteral("💔"), QStringLiteral("💕"), QStringLiteral("💞"), QStringLiteral("💓"),
          QStringLiteral("💗"), QStringLiteral("💖"), QStringLiteral("💘"), QStringLiteral("💝")}},
        {QStringLiteral("Objets"),
         {QStringLiteral("📌"),       QStringLiteral("📎"),       QStringLiteral("📅"),
          QStringLiteral("📆"),       QStringLiteral("🗓️"), QStringLiteral("📁"),
          QStringLiteral("📂"),       QStringLiteral("🗂️"), QStringLiteral("📊"),
          QStringLiteral("📈"),       QStringLiteral("📉"),       QStringLiteral("📝"),
          QStringLiteral("✏️"),  QStringLiteral("🖊️"), QStringLiteral("💼"),
          QStringLiteral("📧"),       QStringLiteral("📨"),       QStringLiteral("📤"),
          QStringLiteral("📥"),       QStringLiteral("🔒"),       QStringLiteral("🔑"),
          QStringLiteral("💡"),       QStringLiteral("🔔"),       QStringLiteral("⏰"),
          QStringLiteral("⌛"),       QStringLiteral("📞"),       QStringLiteral("💻"),
          QStringLiteral("🖥️"), QStringLiteral("🖨️"), QStringLiteral("📱")}},
        {QStringLiteral("Symboles"),
         {QStringLiteral("✅"),      QStringLiteral("❌"),      QStringLiteral("⚠️"),
          QStringLiteral("❗"),      QStringLiteral("❓"),      QStringLiteral("💯"),
          QStringLiteral("🔥"),      QStringLiteral("⭐"),      QStringLiteral("🌟"),
          QStringLiteral("✨"),      QStringLiteral("🎯"),      QStringLiteral("🎉"),
          QStringLiteral("🎊"),      QStringLiteral("🚀"),      QStringLiteral("🏆"),
          QStringLiteral("🥇"),   QStringLiteral("➡️"), QStringLiteral("⬅️"),
          QStringLiteral("⬆️"), QStringLiteral("⬇️"), QStringLiteral("🔁"),
          QStringLiteral("🔜"),      QStringLiteral("🆕"),      QStringLiteral("🆗"),
          QStringLiteral("✔️"), QStringLiteral("♻️")}},
        {QStringLiteral("Divers"),
         {QStringLiteral("☀️"), QStringLiteral("🌍"),       QStringLiteral("🌧️"),
          QStringLiteral("⛱️"), QStringLiteral("🍀"),       QStringLiteral("🌹"),
          QStringLiteral("🌴"),      QStringLiteral("🐝"),       QStringLiteral("🐘"),
          QStringLiteral("🦁"),   QStringLiteral("🍎"),       QStringLiteral("🍞"),
          QStringLiteral("☕"),      QStringLiteral("🍽️"), QStringLiteral("⚽"),
          QStringLiteral("🏀"),      QStringLiteral("🚗"),       QStringLiteral("✈️"),
          QStringLiteral("🚆"),      QStringLiteral("🏠")}},
    };
    return set;
}

// Turns a category key into its label in the given language. A key without a branch here comes
// back unchanged, so a newly added category would show its raw key until it gets a label.
QString emojiCategoryLabel(const AppL10n &texts, const QString &key)
{
    if (key == QLatin1String("Souriants"))
        return texts.emojiCategorySmileys();
    if (key == QLatin1String("Gestes"))
        return texts.emojiCategoryGestures();
    // This key is compared as UTF-16 because "œ" does not exist in Latin-1; a QLatin1String would
    // read its encoded bytes as separate characters and never match.
    if (key == QStringLiteral("Cœurs"))
        return texts.emojiCategoryHearts();
    if (key == QLatin1String("Objets"))
        return texts.emojiCategoryObjects();
    if (key == QLatin1String("Symboles"))
        return texts.emojiCategorySymbols();
    if (key == QLatin1String("Divers"))
        return texts.emojiCategoryMisc();
    return key;
}

namespace {

// The grid of one category; a click closes the route with the emoji.
void fillGrid(QGridLayout *grid, const QStringList &emoji, kit::AppDialogRoute &route)
{
    // takeAt hands over the layout item but leaves its widget alive under the grid's host, so both
    // are deleted, the widget first while the item can still name it. Deletion is immediate, which
    // suits the callers here: the first fill and a chip's click, never a click on one of the cells
    // being deleted.
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Counts placed cells rather than list positions, so a skipped blank entry leaves no hole in
    // the grid.
    int index = 0;
    for (const QString &e : emoji) {
        if (e.trimmed().isEmpty())
            continue;
        auto *cell = new QToolButton;
        cell->setObjectName(QStringLiteral("emoji-") + e);
        cell->setText(e);
        cell->setAutoRaise(true);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setStyleSheet(QStringLiteral("QToolButton { border-radius: 6px; } "
                                           "QToolButton:hover { background: palette(midlight); }"));
        QFont f = cell->font();
        f.setPixelSize(22);
        cell->setFont(f);
        cell->setFixedSize(44, 40);
        // The emoji is captured by value because the loop's reference ends long before the click.
        // The route is the connection's context object, so the connection goes away with it.
        QObject::connect(cell, &QToolButton::clicked, &route, [&route, e] { route.close(e); });
        // Eight cells to a row: index 7 lands in row 0, column 7, index 8 in row 1, column 0, and
        // the last of 30 emoji (index 29) in row 3, column 5. At 44 pixels each, a row takes 352
        // of the 420 available, leaving room for a vertical scroll bar.
        grid->addWidget(cell, index / 8, index % 8);
        ++index;
    }
}

} // namespace

QCoro::Task<std::optional<QString>> showEmojiPicker(QWidget *context)
{
    const L10n *l10n = provided<L10n>(context);
    // Without a provided L10n a default-constructed one supplies the texts. They are read once, so
    // an open picker keeps the language it was opened in.
    const AppL10n t = l10n ? l10n->current() : L10n().current();
    kit::AppDialogBuilder buildDialog = [t](kit::AppDialogRoute &route) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("emojiPickerDialog"));
        page->setAutoFillBackground(true);
        page->setBackgroundRole(QPalette::Base);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(24, 20, 24, 16);
        column->setSpacing(8);
        auto *title = new QLabel(t.emojiPickerTitle(), page);
        title->setTextFormat(Qt::PlainText);
        QFont tf = title->font();
        tf.setPixelSize(20);
        tf.setWeight(QFont::DemiBold);
        title->setFont(tf);
        column->addWidget(title);

        auto *content = new QWidget(page);
        content->setFixedSize(420, 320);
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(8);
        auto *chipsArea = new QScrollArea(content);
        chipsArea->setFrameShape(QFrame::NoFrame);
        chipsArea->setWidgetResizable(true);
        // The chips stay on one line of fixed height; when translated labels make them too wide,
        // the row scrolls sideways.
        chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        chipsArea->setFixedHeight(40);
        auto *chips = new QWidget;
        auto *chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(6);
        chipsArea->setWidget(chips);
        inner->addWidget(chipsArea);
        auto *gridArea = new QScrollArea(content);
        gridArea->setFrameShape(QFrame::NoFrame);
        gridArea->setWidgetResizable(true);
        auto *gridHost = new QWidget;
        gridHost->setObjectName(QStringLiteral("emojiGrid"));
        auto *grid = new QGridLayout(gridHost);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        // The resizable scroll area stretches the host to its viewport; without this alignment a
        // category with few rows would have its cells spread over the spare space.
        grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        gridArea->setWidget(gridHost);
        inner->addWidget(gridArea, 1);
        column->addWidget(content);

        auto *group = new QButtonGroup(page);
        group->setExclusive(true);
        for (const auto &[key, emoji] : emojiSet()) {
            auto *chip = new QPushButton(emojiCategoryLabel(t, key), chips);
            chip->setObjectName(QStringLiteral("emojiCategory-") + key);
            chip->setCheckable(true);
            // Must name the same category as the first fillGrid call below, or the highlighted
            // chip and the grid would disagree on opening.
            chip->setChecked(key == emojiSet().first().first);
            chip->setCursor(Qt::PointingHandCursor);
            group->addButton(chip);
            const QStringList list = emoji;
            // Uses clicked rather than toggled, which would also fire for the chip that the
            // exclusive group unchecks and fill the grid a second time.
            QObject::connect(chip, &QPushButton::clicked, &route, [grid, list, &route, gridArea] {
                fillGrid(grid, list, route);
                // The scroll area outlives the refill, so a position left from the previous
                // category would otherwise carry over.
                gridArea->verticalScrollBar()->setValue(0);
            });
            chipRow->addWidget(chip);
        }
        chipRow->addStretch(1);
        fillGrid(grid, emojiSet().first().second, route);

        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        auto *close = new QPushButton(t.actionClose(), page);
        close->setObjectName(QStringLiteral("emojiPickerClose"));
        close->setProperty("variant", QStringLiteral("text"));
        QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(); });
        actions->addWidget(close);
        column->addLayout(actions);
        return page;
    };
    const QVariant picked = co_await kit::showAppDialog(context, std::move(buildDialog));
    // An invalid or empty result counts as no choice, so callers never receive an empty emoji.
    if (!picked.isValid() || picked.toString().isEmpty())
        co_return std::nullopt;
    co_return picked.toString();
}

// Inserts without replacing: the removed length is 0, so selected text stays and the emoji goes in
// at the selection's base offset. The caret ends up collapsed right behind it.
void insertEmoji(kit::richtext::RichTextController &controller, const QString &emoji)
{
    const kit::richtext::TextSelection selection = controller.selection();
    // With no valid selection the emoji goes before the document's last character; the lower bound
    // of 0 keeps an empty document from giving -1.
    const qsizetype at = selection.isValid() ? selection.baseOffset
                                             : std::max<qsizetype>(0, controller.length() - 1);
    // size() counts UTF-16 units, not visible characters. With length 12 and no selection, a
    // two-unit emoji goes in at 11 and the caret lands at 13; adding 1 instead would leave it
    // inside the surrogate pair.
    const qsizetype after = at + emoji.size();
    controller.replace(at, 0, emoji, kit::richtext::TextSelection{after, after});
}
