#include "ui/serial_log_sheet.h"

#include <QAbstractListModel>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/compose/serial_log.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "ui/views/scan_check.h"

namespace kavelo::ui {

namespace {

QString sizeText(std::size_t bytes) {
    if (bytes == 1) return QStringLiteral("1 byte");
    if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(qRound(static_cast<double>(bytes) / 1024.0));
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

QString codesText(std::size_t n) {
    return n == 1 ? QStringLiteral("1 code") : QStringLiteral("%1 codes").arg(n);
}

QPushButton* button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setMinimumHeight(30);
    return b;
}

// Every entry as a full, numbered line, made when the list asks for it. Every line has the width of
// the longest, so the list scrolls sideways to the end of a long Digital Link and never cuts it.
class FullLogModel : public QAbstractListModel {
public:
    FullLogModel(std::shared_ptr<const std::vector<std::string>> entries, const QFont& font, QObject* parent)
        : QAbstractListModel(parent), entries_(std::move(entries)) {
        const std::vector<std::string>& all = *entries_;
        std::size_t longest = 0;
        for (std::size_t i = 1; i < all.size(); ++i)
            if (all[i].size() > all[longest].size()) longest = i;
        const QFontMetrics metrics(font);
        const int width = all.empty() ? 0 : metrics.horizontalAdvance(row(longest)) + 16;
        lineSize_ = QSize(width, metrics.height() + 2);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_->size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const auto i = static_cast<std::size_t>(index.row());
        if (role == Qt::DisplayRole) return row(i);
        if (role == Qt::SizeHintRole) return lineSize_;
        return {};
    }

    // The entry as it is, control characters and all: what a copy takes.
    const std::string& entry(int i) const { return (*entries_)[static_cast<std::size_t>(i)]; }

private:
    // Control characters of free text are shown by name; "Copy all" and "Save .txt" keep the bytes.
    QString row(std::size_t i) const {
        return QString::fromStdString(logRowText(i, entries_->size(), shownData((*entries_)[i])));
    }

    std::shared_ptr<const std::vector<std::string>> entries_;
    QSize lineSize_;
};

// The selected entries, one a line in the log's order, with their bytes: control characters stay.
class CopyEntries : public QObject {
public:
    CopyEntries(const FullLogModel& model, QListView& list) : QObject(&list), model_(model), list_(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
            return false;
        QModelIndexList rows = list_.selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        std::string text;
        for (const QModelIndex& r : rows) text.append(model_.entry(r.row())).append("\n");
        if (!text.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        return true;
    }

private:
    const FullLogModel& model_;
    QListView& list_;
};

}  // namespace

SerialLogSheet::SerialLogSheet(std::vector<std::string> entries, Dialogs& dialogs, QWidget* parent)
    : SerialLogSheet(std::make_shared<const std::vector<std::string>>(std::move(entries)), dialogs, parent) {}

SerialLogSheet::SerialLogSheet(std::shared_ptr<const std::vector<std::string>> entries, Dialogs& dialogs,
                               QWidget* parent)
    : QDialog(parent),
      entries_(entries ? std::move(entries) : std::make_shared<const std::vector<std::string>>()),
      dialogs_(dialogs) {
    const QString title = QString::fromStdString(serialLogSheetTitle(entries_->size()));
    setWindowTitle(title);
    setAccessibleName(QString::fromStdString(std::string(kSerialLogTitle)));
    setModal(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(10);

    auto* heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    if (headingFont.pointSizeF() > 0) headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setWordWrap(true);
    heading->setAccessibleName(QStringLiteral("Sheet title"));
    root->addWidget(heading);

    // The box draws the border and rounded corners; the text view inside stays frameless so that its
    // square viewport never covers the corners.
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("serialLogBox"));
    box->setStyleSheet(QStringLiteral("QFrame#serialLogBox { border: 1px solid %1; border-radius: 8px; "
                                      "background: %2; }")
                           .arg(theme::css(theme::divider()), theme::css(theme::canvas())));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(6, 6, 6, 6);

    // A list over the log itself: thousands of rows without a widget or a text block per row.
    list_ = new QListView(box);
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list_->setAccessibleName(QStringLiteral("Serialization log entries"));
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* model = new FullLogModel(entries_, list_->font(), list_);
    list_->setModel(model);
    // Ctrl+C copies the selected entries as they are (the list's own copy would take the shown text).
    list_->installEventFilter(new CopyEntries(*model, *list_));
    boxLayout->addWidget(list_);
    root->addWidget(box, 1);

    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setAccessibleName(QStringLiteral("Status"));
    status_->hide();
    root->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* copy = button(QStringLiteral("Copy all"), this);
    auto* save = button(QStringLiteral("Save .txt"), this);
    auto* done = button(QStringLiteral("Done"), this);
    copy->setEnabled(!entries_->empty());
    save->setEnabled(!entries_->empty());
    done->setDefault(true);
    connect(copy, &QPushButton::clicked, this, &SerialLogSheet::copyAll);
    connect(save, &QPushButton::clicked, this, &SerialLogSheet::saveTxt);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(copy);
    buttons->addWidget(save);
    buttons->addWidget(done);
    root->addLayout(buttons);

    QSize size(760, 540);
    if (parent) {
        const QSize win = parent->window()->size();
        size = size.boundedTo(win - QSize(80, 48)).expandedTo(QSize(420, 300));
    }
    resize(size);
}

void SerialLogSheet::copyAll() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(fullLogText(*entries_)));
    setStatus(QStringLiteral("Copied ") + codesText(entries_->size()), false);
}

void SerialLogSheet::saveTxt() {
    const auto path = dialogs_.saveFile(this, QStringLiteral("Save serialization log"),
                                        QString::fromStdString(std::string(kSerialLogSaveName)),
                                        FileTypes{QStringLiteral("Text"), {QStringLiteral("txt")}});
    if (!path) {
        setStatus({}, false);
        return;
    }
    const std::string text = fullLogText(*entries_);
    try {
        writeFileAtomically(path->toStdString(), text);
    } catch (const FileError& e) {
        // Saving is the one way to get the log out as a file; a failure the user never sees would
        // leave them believing they have it.
        setStatus(QString::fromStdString(e.what()), true);
        return;
    }
    setStatus(QStringLiteral("Saved %1 · %2").arg(QFileInfo(*path).fileName(), sizeText(text.size())), false);
}

void SerialLogSheet::setStatus(const QString& text, bool failed) {
    status_->setText(text);
    status_->setStyleSheet(
        QStringLiteral("color: %1;").arg(theme::css(failed ? theme::error() : theme::secondaryText())));
    status_->setVisible(!text.isEmpty());
}

void showSerialLogDialog(std::shared_ptr<const std::vector<std::string>> entries, Dialogs& dialogs, QWidget* parent) {
    SerialLogSheet sheet(std::move(entries), dialogs, parent);
    sheet.exec();
}

}  // namespace kavelo::ui
