#pragma once
#include <QAbstractListModel>
#include <QListView>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/page_flow.h"
#include "ui/dialogs.h"
#include "ui/store_bridge.h"

class QLabel;
class QPropertyAnimation;
class QPushButton;
class QToolButton;

namespace kavelo::ui {

// The log's rows, read from the workspace's snapshot when they are drawn: 2000 entries cost one
// pointer, not 2000 strings or widgets.
class SerialLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kLinkRole = Qt::UserRole + 1;        // "Page: 2 of 3", or none
    static constexpr int kLinkTargetRole = Qt::UserRole + 2;  // the page index the link turns to

    using QAbstractListModel::QAbstractListModel;
    void reset(std::shared_ptr<const std::vector<std::string>> entries, std::optional<PageFlow> paging);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const std::shared_ptr<const std::vector<std::string>>& entries() const { return entries_; }
    const std::optional<PageFlow>& paging() const { return paging_; }

private:
    std::shared_ptr<const std::vector<std::string>> entries_;
    std::optional<PageFlow> paging_;
};

// The log's list: rows exactly 20 px tall, scrolled by pixels, with the page link of a row clickable.
class SerialLogList : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    explicit SerialLogList(QWidget* parent = nullptr);

    // Where the link of a row is drawn, in viewport coordinates (empty without a link).
    QRect linkRect(const QModelIndex& index) const;
    // The row's text as it is drawn: cut in the middle with an ellipsis when it does not fit.
    QString shownText(const QModelIndex& index) const;

signals:
    void linkActivated(int page);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The right sidebar's log: every identifier the workspace would print, numbered, with links to the
// pages that hold them, scroll buttons, and the full log in a sheet.
class SerializationLog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollMs = 160;

    SerializationLog(StoreBridge& bridge, Dialogs& dialogs, QWidget* parent = nullptr);

    SerialLogList* list() const { return list_; }
    // Moves the list by `dy` pixels, clamped to its range, animated with an ease-out curve.
    void scrollBy(int dy);
    // Selects the first (sign < 0) or the last code and scrolls the list to it, animated.
    void scrollToEnd(int sign);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applyColours();
    void animateTo(int y);

    StoreBridge& bridge_;
    Dialogs& dialogs_;
    QLabel* title_;
    QLabel* subtitle_;
    SerialLogModel* model_;
    SerialLogList* list_;
    std::vector<QToolButton*> scrollButtons_;
    QPushButton* full_;
    QPropertyAnimation* animation_;
    bool subtitlePending_ = false;  // the subtitle says the run is being built
};

}  // namespace kavelo::ui
