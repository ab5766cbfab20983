/*
 * Fills three widgets with a rendered preview, the size readout and the serial log, each read from
 * the workspace that the bridge holds. They work alike: the constructor connects a bridge signal
 * to a single-shot timer, the timer calls refresh, and refresh reads the current state again
 * instead of taking data from the signal. Each constructor ends with a direct refresh, so the
 * widget has content before the first change. The preview also keeps its last image, so a resize
 * rescales it without a new render.
 */
#include "ui/placeholder_views.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "render/export_commands.h"
#include "ui/serial_log_sheet.h"
#include "ui/theme.h"

namespace kavelo::ui {

namespace {
// Starting a running timer begins the wait again: changes at 0, 40 and 80 ms give one refresh, at
// about 140 ms.
constexpr int kSettleMs = 60;

QFont mono(int pointSize) {
    QFont f("DejaVu Sans Mono");
    // Where the named font is not installed, the hint makes Qt look for another fixed-width one,
    // which the padded log numbers need to line up.
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(pointSize);
    return f;
}
}  // namespace

PreviewStandIn::PreviewStandIn(StoreBridge& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge) {
    setObjectName("preview");
    setAccessibleName("Preview");
    auto* layout = new QVBoxLayout(this);
    view_ = new QLabel(this);
    view_->setAlignment(Qt::AlignCenter);
    view_->setWordWrap(true);
    // Without these two lines the pixmap's own size would become the label's minimum, and the pane
    // could not shrink below the picture it shows.
    view_->setMinimumSize(1, 1);
    view_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    view_->setAutoFillBackground(true);
    QPalette p = view_->palette();
    p.setColor(QPalette::Window, QColor("#e9eaee"));  // the preview stays light in both themes
    p.setColor(QPalette::WindowText, QColor("#40444b"));
    view_->setPalette(p);
    layout->addWidget(view_);
    debounce_.setSingleShot(true);
    debounce_.setInterval(kSettleMs);
    connect(&debounce_, &QTimer::timeout, this, &PreviewStandIn::refresh);
    auto later = [this] { debounce_.start(); };
    connect(&bridge_, &StoreBridge::settingsChanged, this, later);
    connect(&bridge_, &StoreBridge::labelSpecChanged, this, later);
    refresh();
}

void PreviewStandIn::refresh() {
    // Both snapshots stay in locals for the whole render, since the label is handed on as a raw
    // pointer.
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    ImagePlan plan = ExportActions::renderImage(*settings, label.get());
    if (plan.produced()) {
        image_ = plan.image;
        // showImage may return without setting a pixmap, so an earlier reason is cleared here
        // first.
        view_->setText({});
        showImage();
    } else {
        // With the image gone, a later resize finds nothing to draw over the reason. The text
        // comes after the pixmap because setting a pixmap clears the label's text.
        image_ = {};
        view_->setPixmap({});
        view_->setText(QString::fromStdString(plan.reason));
    }
}

void PreviewStandIn::showImage() {
    if (image_.isNull()) return;
    // Leaves 16 pixels on each side. A 400 by 300 label has room for 368 by 268, so a 736 by 400
    // image is halved to 368 by 200.
    const QSize room = view_->size() - QSize(32, 32);
    if (room.width() < 8 || room.height() < 8) return;
    // Never enlarge: a symbol drawn bigger than its print size would lie about it.
    QImage shown = image_.width() > room.width() || image_.height() > room.height()
                       ? image_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : image_;
    view_->setPixmap(QPixmap::fromImage(shown));
}

void PreviewStandIn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showImage();
}

ReadoutStandIn::ReadoutStandIn(StoreBridge& bridge, QWidget* parent) : QLabel(parent), bridge_(bridge) {
    setObjectName("readout");
    setAccessibleName("Size readout");
    setFont(mono(10));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWordWrap(true);
    setMargin(12);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    debounce_.setSingleShot(true);
    debounce_.setInterval(kSettleMs);
    connect(&debounce_, &QTimer::timeout, this, &ReadoutStandIn::refresh);
    // The readout is a derived value, so it follows this signal, which also comes when a run built
    // in the background arrives.
    connect(&bridge_, &StoreBridge::derivedChanged, this, [this] { debounce_.start(); });
    refresh();
}

void ReadoutStandIn::refresh() {
    const auto readout = bridge_.workspace().readout.get();
    QStringList lines;
    for (const auto& l : readout->lines()) lines << QString::fromStdString(l);
    setText(lines.join('\n'));
}

LogStandIn::LogStandIn(StoreBridge& bridge, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), bridge_(bridge), dialogs_(dialogs) {
    setObjectName("serialLog");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    auto* title = new QLabel("Serialization Log", this);
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    subtitle_ = new QLabel(this);
    subtitle_->setWordWrap(true);
    list_ = new QListWidget(this);
    list_->setFont(mono(9));
    list_->setAccessibleName("Serialization log entries");
    list_->setUniformItemSizes(true);
    full_ = new QPushButton("Open full log\u2026", this);
    full_->setObjectName("openFullLog");
    layout->addWidget(title);
    layout->addWidget(subtitle_);
    layout->addWidget(list_, 1);
    layout->addWidget(full_);
    connect(full_, &QPushButton::clicked, this, [this] {
        const auto entries = bridge_.workspace().serialLog.get();
        showSerialLogDialog(*entries, dialogs_, window());
    });
    debounce_.setSingleShot(true);
    debounce_.setInterval(kSettleMs);
    connect(&debounce_, &QTimer::timeout, this, &LogStandIn::refresh);
    connect(&bridge_, &StoreBridge::derivedChanged, this, [this] { debounce_.start(); });
    refresh();
}

void LogStandIn::refresh() {
    const auto entries = bridge_.workspace().serialLog.get();
    const auto n = entries->size();
    // The colour is read again on each refresh, so a theme changed since the last one is picked
    // up.
    QPalette p = subtitle_->palette();
    p.setColor(QPalette::WindowText, theme::secondaryText());
    subtitle_->setPalette(p);
    subtitle_->setText(n == 0 ? QString("No codes in this workspace.")
                              : QString("%1 %2 \u00b7 full encoded link").arg(n).arg(n == 1 ? "code" : "codes"));
    list_->clear();
    // Numbers are padded to the digits of the largest: with 120 entries the width is 3, and entry
    // 7 gets two leading spaces. The entry is inserted last, so a percent sequence inside it is
    // not taken for a placeholder.
    const int width = static_cast<int>(QString::number(n).size());
    for (std::size_t i = 0; i < n; ++i)
        list_->addItem(QString("%1.  %2").arg(i + 1, width).arg(QString::fromStdString((*entries)[i])));
    full_->setEnabled(n > 0);
}

}  // namespace kavelo::ui
