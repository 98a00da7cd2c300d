// The bar below the mail window while compose sessions are open: a link to the drafts and
// one tab per session; a tap on a tab shows or minimises it, its cross closes it.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class ComposeSessionController;
class QHBoxLayout;
class QToolButton;

class ComposeTabsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kTitleMaxWidth = 180;

    ComposeTabsBar(std::shared_ptr<ComposeSessionController> controller,
                   std::function<void(const QString &)> navigate, QWidget *parent = nullptr);

    void rebuild();
    // The cross of a tab: through the window's closing flow when it installed one (its tab
    // shown first), otherwise the session ends at once.
    void closeSession(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showTitle(QToolButton *tab, const QString &subject) const;
    // Gives the tabs the theme's colours: the icons, the shown session's fill.
    void restyleTabs();

    std::shared_ptr<ComposeSessionController> controller_;
    std::function<void(const QString &)> navigate_;
    QHBoxLayout *tabs_;
};
