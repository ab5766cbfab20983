#include "ui/views/serialization_log.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/compose/serial_log.h"
#include "ui/serial_log_sheet.h"
#include "ui/theme.h"
#include "ui/views/scan_check.h"

namespace kavelo::ui {

namespace {

constexpr int kLinkGap = 8;
constexpr int kRowPadding = 4;

QFont monospace(double pointSize) {
    QFont f("DejaVu Sans Mono");
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(pointSize);
    return f;
}

// The selected row's background: the highlight mixed into the list's base, light enough in the light
// theme and dark enough in the dark one for the list's own text colour to stay readable on it.
QColor selectedRowColour(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base), mark = palette.color(QPalette::Highlight);
    constexpr double kShare = 0.22;
    return QColor::fromRgbF(static_cast<float>(base.redF() + (mark.redF() - base.redF()) * kShare),
                            static_cast<float>(base.greenF() + (mark.greenF() - base.greenF()) * kShare),
                            static_cast<float>(base.blueF() + (mark.blueF() - base.blueF()) * kShare));
}

// A row: the numbered entry, cut in the middle with an ellipsis so that its end stays, then the page
// link at the right.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect linkRect(const QStyleOptionViewItem& option, const QModelIndex& index) {
        const QString link = index.data(SerialLogModel::kLinkRole).toString();
        if (link.isEmpty()) return {};
        const int w = QFontMetrics(option.font).horizontalAdvance(link);
        QRect r = option.rect.adjusted(kRowPadding, 0, -kRowPadding, 0);
        // A row laid out before the scroll bar appeared may reach under it: keep the link in sight.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            r.setRight(std::min(r.right(), view->viewport()->width() - 1 - kRowPadding));
        return QRect(r.right() - w + 1, r.top(), w, r.height());
    }

    // Where the numbered entry is drawn, and the entry as it is drawn there.
    static QRect textRect(const QStyleOptionViewItem& option, const QModelIndex& index) {
        QRect text = option.rect.adjusted(kRowPadding, 0, -kRowPadding, 0);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            text.setRight(std::min(text.right(), view->viewport()->width() - 1 - kRowPadding));
        const QRect link = linkRect(option, index);
        if (!link.isEmpty()) text.setRight(link.left() - kLinkGap);
        return text;
    }
    static QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) {
        // The part that changes from code to code is the end (the serial): the middle gives way.
        return QFontMetrics(option.font)
            .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, textRect(option, index).width());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), SerialLogList::kRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, selectedRowColour(option.palette));
        painter->setFont(option.font);
        const QRect link = linkRect(option, index);
        const QRect text = textRect(option, index);
        const QString row = shownText(option, index);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, row);
        if (!link.isEmpty()) {
            painter->setPen(theme::accent());
            painter->drawText(link, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                              index.data(SerialLogModel::kLinkRole).toString());
        }
        painter->restore();
    }
};

enum class Chevron { first, up, down, last };

// One or two chevrons pointing up or down, in the button text colour.
QIcon chevronIcon(Chevron kind, const QColor& colour) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pm(QSize(16, 16) * ratio);
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const bool up = kind == Chevron::first || kind == Chevron::up;
        const bool twice = kind == Chevron::first || kind == Chevron::last;
        const auto chevron = [&](double y) {
            QPainterPath path;
            const double d = up ? -3 : 3;
            path.moveTo(4, y - d / 2);
            path.lineTo(8, y + d / 2);
            path.lineTo(12, y - d / 2);
            p.drawPath(path);
        };
        if (twice) {
            chevron(5.5);
            chevron(10.5);
        } else {
            chevron(8);
        }
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace

// --- model ---

void SerialLogModel::reset(std::shared_ptr<const std::vector<std::string>> entries, std::optional<PageFlow> paging) {
    beginResetModel();
    entries_ = std::move(entries);
    paging_ = std::move(paging);
    endResetModel();
}

int SerialLogModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !entries_) return 0;
    return static_cast<int>(entries_->size());
}

QVariant SerialLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !entries_ || index.row() >= rowCount()) return {};
    const auto i = static_cast<std::size_t>(index.row());
    switch (role) {
        // Control characters in free text are shown by name ("<GS>"); copying and saving keep the bytes.
        case Qt::DisplayRole:
            return QString::fromStdString(logRowText(i, entries_->size(), shownData((*entries_)[i])));
        case Qt::ToolTipRole: {
            // Data beyond a GTIN and serial is spelled out with each AI's title under the entry.
            const std::string& entry = (*entries_)[i];
            const std::string titled = titledFields(entry);
            return QString::fromStdString(titled.empty() ? shownData(entry) : shownData(entry) + "\n" + titled);
        }
        case kLinkRole:
            if (auto link = pageLink(i, paging_)) return QString::fromStdString(link->text);
            return {};
        case kLinkTargetRole:
            if (auto link = pageLink(i, paging_)) return link->page;
            return {};
        default:
            return {};
    }
}

// --- list ---

SerialLogList::SerialLogList(QWidget* parent) : QListView(parent) {
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideMiddle);
    setMouseTracking(true);
    setFont(monospace(9));
}

QRect SerialLogList::linkRect(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return RowDelegate::linkRect(option, index);
}

QString SerialLogList::shownText(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return RowDelegate::shownText(option, index);
}

void SerialLogList::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool overLink = index.isValid() && linkRect(index).contains(event->position().toPoint());
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SerialLogList::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !linkRect(index).contains(event->position().toPoint())) return;
    const QVariant target = index.data(SerialLogModel::kLinkTargetRole);
    if (target.isValid()) emit linkActivated(target.toInt());
}

// --- panel ---

SerializationLog::SerializationLog(StoreBridge& bridge, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), bridge_(bridge), dialogs_(dialogs) {
    setObjectName("serialLog");
    setMinimumWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(6);

    title_ = new QLabel(QString::fromUtf8(kSerialLogTitle.data(), static_cast<int>(kSerialLogTitle.size())), this);
    title_->setObjectName("serialLogTitle");
    QFont f = title_->font();
    f.setWeight(QFont::DemiBold);
    title_->setFont(f);
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName("serialLogSubtitle");
    subtitle_->setWordWrap(true);
    subtitle_->setMinimumWidth(1);

    model_ = new SerialLogModel(this);
    list_ = new SerialLogList(this);
    list_->setModel(model_);
    list_->setAccessibleName("Serialization log rows");
    connect(list_, &SerialLogList::linkActivated, this, [this](int page) { bridge_.setBatchPage(page); });

    animation_ = new QPropertyAnimation(list_->verticalScrollBar(), "value", this);
    animation_->setDuration(kScrollMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(0);
    const struct {
        Chevron kind;
        const char* tip;
        int sign;
        bool toEnd;  // to the first or the last code, not by one row
    } buttons[] = {{Chevron::first, "First code", -1, true},
                   {Chevron::up, "Up one", -1, false},
                   {Chevron::down, "Down one", 1, false},
                   {Chevron::last, "Last code", 1, true}};
    bar->addStretch(1);
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setToolTip(b.tip);
        button->setAccessibleName(b.tip);
        button->setAutoRaise(true);
        button->setProperty("chevron", static_cast<int>(b.kind));
        const int sign = b.sign;
        if (b.toEnd)
            connect(button, &QToolButton::clicked, this, [this, sign] { scrollToEnd(sign); });
        else
            connect(button, &QToolButton::clicked, this, [this, sign] { scrollBy(sign * SerialLogList::kRowHeight); });
        scrollButtons_.push_back(button);
        bar->addWidget(button);
        bar->addStretch(1);
    }

    full_ = new QPushButton("Open full log\u2026", this);
    full_->setObjectName("openFullLog");
    full_->setAccessibleName("Open full log");
    full_->setMinimumHeight(32);
    connect(full_, &QPushButton::clicked, this, [this] {
        const auto entries = model_->entries();
        if (!entries || entries->empty()) return;
        // The sheet shares the log's snapshot: 100,000 entries are not copied to be shown.
        showSerialLogDialog(entries, dialogs_, window());
    });

    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    layout->addWidget(list_, 1);
    layout->addLayout(bar);
    layout->addWidget(full_);

    // The entries follow the derived log; the links follow the page flow, which the label and the
    // designer switch change too.
    connect(&bridge_, &StoreBridge::derivedChanged, this, &SerializationLog::refresh);
    connect(&bridge_, &StoreBridge::runPendingChanged, this, &SerializationLog::refresh);
    connect(&bridge_, &StoreBridge::labelSpecChanged, this, &SerializationLog::refresh);
    connect(&bridge_, &StoreBridge::themeModeChanged, this, &SerializationLog::applyColours);
    applyColours();
    refresh();
}

void SerializationLog::scrollBy(int dy) {
    // Clicks in quick succession add up: the next move starts where the running one is heading.
    const int from = animation_->state() == QAbstractAnimation::Running ? animation_->endValue().toInt()
                                                                        : list_->verticalScrollBar()->value();
    animateTo(from + dy);
}

void SerializationLog::scrollToEnd(int sign) {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    // The row is marked where the list ends up; the list's own jump to a new current row is held back
    // so that the move is animated like the other buttons'.
    list_->setAutoScroll(false);
    list_->setCurrentIndex(model_->index(sign < 0 ? 0 : rows - 1, 0));
    list_->setAutoScroll(true);
    QScrollBar* bar = list_->verticalScrollBar();
    animateTo(sign < 0 ? bar->minimum() : bar->maximum());
}

void SerializationLog::animateTo(int y) {
    QScrollBar* bar = list_->verticalScrollBar();
    const int to = std::clamp(y, bar->minimum(), bar->maximum());
    animation_->stop();
    if (to == bar->value()) return;
    animation_->setStartValue(bar->value());
    animation_->setEndValue(to);
    animation_->start();
}

void SerializationLog::refresh() {
    const Workspace& ws = bridge_.workspace();
    const auto entries = ws.serialLog.get();
    const AppSettings& s = ws.settings();
    std::optional<PageFlow> paging;
    if (isSerialized(s.mode)) paging = logPaging(s, ws.labelSpec.state(), *ws.batch.get());

    const bool sameEntries = entries == model_->entries() && !(entries->empty() && subtitlePending_ != ws.runPending());
    const bool samePaging =
        paging.has_value() == model_->paging().has_value() &&
        (!paging || (paging->pageCount == model_->paging()->pageCount && paging->perPage == model_->paging()->perPage));
    if (sameEntries && samePaging) return;
    const int keep = list_->verticalScrollBar()->value();
    model_->reset(entries, std::move(paging));
    list_->verticalScrollBar()->setValue(keep);  // a keystroke must not throw the list back to its top

    const std::size_t n = entries->size();
    subtitlePending_ = n == 0 && ws.runPending();
    // Until a large run's first build arrives there is nothing to name, nor a reason to work out here.
    QString subtitle;
    if (n == 0 && ws.runPending()) {
        subtitle = QStringLiteral("Updating\u2026");
    } else if (n == 0 && ws.runDeferred()) {
        // A large run refused: its reason came from the worker with it, through the readout.
        const auto readout = ws.readout.get();
        subtitle = readout->warnings.empty() ? QStringLiteral("No codes in this workspace.")
                                             : QString::fromStdString(readout->warnings.front());
    } else {
        subtitle = QString::fromStdString(serialLogSubtitle(s, *entries));
    }
    subtitle_->setText(subtitle);
    for (QToolButton* b : scrollButtons_) b->setEnabled(n > 0);
    full_->setEnabled(n > 0);
}

void SerializationLog::applyColours() {
    QPalette p = subtitle_->palette();
    p.setColor(QPalette::WindowText, theme::secondaryText());
    subtitle_->setPalette(p);
    const QColor ink = palette().color(QPalette::ButtonText);
    for (QToolButton* b : scrollButtons_)
        b->setIcon(chevronIcon(static_cast<Chevron>(b->property("chevron").toInt()), ink));
    list_->viewport()->update();
}

void SerializationLog::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColours();
}

}  // namespace kavelo::ui
