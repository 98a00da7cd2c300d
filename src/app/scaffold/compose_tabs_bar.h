// The bar below the mail window while compose sessions are open: a link to the drafts and
// one tab per session; a tap on a tab shows or minimises it, its cross closes it.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class ComposeSessionController;
class QHBoxLayout;

class ComposeTabsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kTitleMaxWidth = 180;

    ComposeTabsBar(std::shared_ptr<ComposeSessionController> controller,
                   std::function<void(const QString &)> navigate, QWidget *parent = nullptr);

    void rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<ComposeSessionController> controller_;
    std::function<void(const QString &)> navigate_;
    QHBoxLayout *tabs_;
};
