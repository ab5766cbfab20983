#pragma once
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;
class QPushButton;

namespace kavelo::ui {

// A caption, a left arrow, a strip of numbered page tabs (1 … count) and a right arrow. Never reports
// an index outside 0 … count − 1. The strip keeps its scroll position across updates and only moves
// (animated, 200 ms) to centre the current tab when the current page or the page count changes.
class PageTabs : public QWidget {
    Q_OBJECT
public:
    explicit PageTabs(QWidget* parent = nullptr);

    // `count` below 1 is taken as 1; `current` is clamped into range for display.
    void setPages(const QString& label, int current, int count);
    int current() const { return current_; }
    int count() const { return count_; }

    // For tests and keyboard users: the arrows and the tab of a page.
    QToolButton* previousButton() const { return prev_; }
    QToolButton* nextButton() const { return next_; }
    QPushButton* tabButton(int index) const;
    QScrollArea* strip() const { return strip_; }

signals:
    void selected(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reveal();
    void scheduleReveal();
    void placeTabs();

    QLabel* caption_;
    QToolButton* prev_;
    QToolButton* next_;
    QScrollArea* strip_;
    QWidget* tabs_;
    std::vector<QPushButton*> buttons_;
    QPropertyAnimation* scroll_;
    bool shownOnce_ = false;
    bool revealPending_ = false;    // the current tab has not been centred since it or the count changed
    bool revealScheduled_ = false;  // a reveal is queued behind the pending layout
    int current_ = 0;
    int count_ = 0;
};

}  // namespace kavelo::ui
