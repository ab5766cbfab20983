#pragma once
#include <QPointer>
#include <QScrollArea>

namespace kavelo::ui {

// Shows a sheet centred, and scrolls it in either direction where it is larger than the view (a bar
// appears only then). The content is inset on every side so that neither bar covers it; scroll
// positions survive a new content widget.
class SheetScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit SheetScroll(QWidget* parent = nullptr);

    // Takes ownership; the previous content is deleted. The scroll positions are kept (clamped).
    void setContent(QWidget* content);
    QWidget* content() const;

private:
    QWidget* padding_;  // the scrolled widget: the content plus the inset
    QPointer<QWidget> content_;
};

}  // namespace kavelo::ui
