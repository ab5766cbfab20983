#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;
class QToolButton;

namespace kavelo::ui {

// The page browser of a long run: a caption, the arrows, the page number to type and a slider over
// every page. A strip of numbered tabs (PageTabs) holds a few dozen pages; a run of 100,000 codes
// has thousands, which this reaches in one move. Never reports an index outside 0 … count − 1.
class PageJump : public QWidget {
    Q_OBJECT
public:
    // Up to this many pages the tabs are the better browser: every page is one click away.
    static constexpr int kMaxTabbedPages = 40;

    explicit PageJump(QWidget* parent = nullptr);

    // `count` below 1 is taken as 1; `current` is clamped into range for display.
    void setPages(const QString& caption, int current, int count);
    int current() const { return current_; }
    int count() const { return count_; }

    QSpinBox* pageField() const { return field_; }
    QSlider* slider() const { return slider_; }
    QToolButton* previousButton() const { return prev_; }
    QToolButton* nextButton() const { return next_; }
    QToolButton* firstButton() const { return first_; }
    QToolButton* lastButton() const { return last_; }

signals:
    void selected(int index);

private:
    void choose(int index);
    void sync();

    QLabel* caption_;
    QToolButton* first_;
    QToolButton* prev_;
    QSpinBox* field_;
    QLabel* of_;
    QToolButton* next_;
    QToolButton* last_;
    QSlider* slider_;
    int current_ = 0;
    int count_ = 1;
    bool syncing_ = false;
};

}  // namespace kavelo::ui
