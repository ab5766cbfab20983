/*
 * Shows how a list file was read, its first rows and the problems a run would have with it, before
 * the project takes it. The dialog's constructor starts load, which hands the path and a copy of
 * the settings to a single worker thread. The worker posts back twice, first to showParsed and
 * then, if the file could be read, to showChecked. A stop flag shared with the worker makes late
 * results fall away once the dialog is done. The check and the final import both build their
 * settings with withList, and the store is changed only when the person accepts.
 */
#include "ui/import_list_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>

#include "core/compose/batch_build.h"
#include "core/compose/item_list.h"
#include "core/gs1/ai_table.h"
#include "ui/dialogs.h"
#include "ui/inputs_widgets.h"
#include "ui/store_bridge.h"
#include "ui/theme.h"

namespace kavelo::ui {

namespace {

using inputs::setTextColor;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The field a column gives, as the person knows it; a headerless list's one column is whatever the
// data source counts.
QString columnTitle(const ListColumn& c, DataSourceKind kind) {
    switch (c.field) {
        case ListField::key:
            if (kind == DataSourceKind::sscc) return QStringLiteral("SSCC (AI 00)");
            if (kind == DataSourceKind::rawText) return QStringLiteral("text suffix");
            return QStringLiteral("serial (AI 21)");
        case ListField::serial:
            return QStringLiteral("serial (AI 21)");
        case ListField::sscc:
            return QStringLiteral("SSCC (AI 00)");
        case ListField::gtin:
            return QStringLiteral("GTIN (AI 01)");
        case ListField::ai:
            return QStringLiteral("AI %1 %2").arg(qs(c.ai), qs(gs1::aiTitle(c.ai)));
    }
    return {};
}

// Any character other than these three is reported as a list without a separator.
QString separatorName(const ParsedItemList& list) {
    switch (list.separator) {
        case ',':
            return QStringLiteral("Comma");
        case ';':
            return QStringLiteral("Semicolon");
        case '\t':
            return QStringLiteral("Tab");
        default:
            return QStringLiteral("None \u2014 one value per line");
    }
}

// Gives the mode that prints one item per row. Modes without a case come back unchanged, the
// serial ones among them, so a second call changes nothing and the caller can compare the result
// with its input to see whether the mode moves.
AppMode serialModeOf(AppMode m) {
    switch (m) {
        case AppMode::twoD:
        case AppMode::twoDSheet:
            return AppMode::twoDSerial;
        case AppMode::oneD:
        case AppMode::oneDSheet:
            return AppMode::oneDSerial;
        case AppMode::combo:
            return AppMode::comboSerial;
        default:
            return m;
    }
}

// Made without a parent: the layout it is added to gives it one. The text can be selected, so a
// problem can be copied from the dialog.
QLabel* valueLabel(const QString& name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The thread pool of the import: the list's reading and checking never runs on the UI thread. It
// outlives every dialog, and the application waits for it when it quits.
QThreadPool& importPool() {
    // Created at the first call, which needs the application object to exist, and owned by that
    // object from then on.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        // One thread makes imports run one after another: a second list waits until the step in
        // progress for an earlier one has ended.
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

}  // namespace

// What the worker's reading gave. A null list means the file could not be read, and only then does
// the error count. It travels by shared pointer, so the queued call keeps it alive after the
// worker has moved on.
struct ImportListDialog::Parsed {
    std::shared_ptr<const ParsedItemList> list;
    std::string error;  // why the file cannot be read
};

// The outcome of the check; no problems means that every row passed.
struct ImportListDialog::Checked {
    std::vector<std::string> problems;
};

// Goes by the last suffix alone, in any letter case, and does not open the file: "ITEMS.CSV"
// counts as a list, "items.csv.bak" does not.
bool isListFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("tsv") || suffix == QLatin1String("txt");
}

// Works on its own copy and returns it, so it serves for a preview and a check as well as for the
// real change. A twoD project with an sgtin source comes back as twoDSerial with serialize on.
AppSettings ImportListDialog::withList(AppSettings s, const std::string& path) {
    s.serialSource = SerialSource::list;
    s.listPath = path;
    // A list is a run's items: a single symbol or a sheet of copies would not read it.
    const AppMode mode = serialModeOf(s.mode);
    if (mode != s.mode) {
        s.mode = mode;
        // Switched on only along with a change of mode; a project already in a serial mode keeps
        // its own choice.
        if (s.data.kind == DataSourceKind::sgtin) s.data.serialize = true;
    }
    return s;
}

// Builds the widgets in their order from top to bottom, then starts the import. The path stays the
// same for the dialog's whole life.
ImportListDialog::ImportListDialog(StoreBridge& bridge, const QString& path, QWidget* parent)
    : QDialog(parent), bridge_(bridge), path_(path) {
    setObjectName(QStringLiteral("importList"));
    setWindowTitle(QStringLiteral("Import list"));
    setMinimumWidth(360);

    auto* layout = new QVBoxLayout(this);
    file_ = valueLabel(QStringLiteral("importList.file"));
    QFont bold = file_->font();
    bold.setBold(true);
    file_->setFont(bold);
    layout->addWidget(file_);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    separator_ = valueLabel(QStringLiteral("importList.separator"));
    header_ = valueLabel(QStringLiteral("importList.header"));
    count_ = valueLabel(QStringLiteral("importList.count"));
    form->addRow(QStringLiteral("Separator:"), separator_);
    form->addRow(QStringLiteral("Header:"), header_);
    form->addRow(QStringLiteral("Items:"), count_);
    layout->addLayout(form);

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("importList.rows"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(table_, 1);

    mode_ = valueLabel(QStringLiteral("importList.mode"));
    layout->addWidget(mode_);
    problems_ = valueLabel(QStringLiteral("importList.problems"));
    // Problem lines can hold any characters, so a "<" has to appear as typed and not be taken for
    // markup.
    problems_->setTextFormat(Qt::PlainText);
    layout->addWidget(problems_);
    layout->addStretch();

    // Shown only when reading and checking take longer than half a second: a short list never flickers.
    progressRow_ = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressText_ = new QLabel(progressRow_);
    progressText_->setObjectName(QStringLiteral("importList.progressText"));
    progress_ = new QProgressBar(progressRow_);
    progress_->setObjectName(QStringLiteral("importList.progress"));
    progress_->setAccessibleName(QStringLiteral("Checking the list"));
    progress_->setTextVisible(false);
    progressLayout->addWidget(progressText_);
    progressLayout->addWidget(progress_, 1);
    progressRow_->hide();
    layout->addWidget(progressRow_);
    progressDelay_.setSingleShot(true);
    progressDelay_.setInterval(kProgressDelayMs);
    // One delay covers reading and checking together. The flag keeps the row hidden if the work
    // has ended by the time the timer fires.
    connect(&progressDelay_, &QTimer::timeout, this, [this] {
        if (busy_) progressRow_->show();
    });

    auto* buttons = new QDialogButtonBox(this);
    use_ = buttons->addButton(QStringLiteral("Use this list"), QDialogButtonBox::AcceptRole);
    use_->setObjectName(QStringLiteral("importList.use"));
    use_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportListDialog::useList);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Has to come after all the widgets above exist, because it writes to the labels, the table,
    // the button and the progress row.
    load();
    // Wide enough for a few columns, tall enough for every shown row and problem.
    const QSize hint = sizeHint();
    resize(std::max(620, hint.width()), hint.height());
}

// Puts the widgets into their waiting state and starts the worker, then returns without waiting
// for it. The results arrive later through the event loop.
void ImportListDialog::load() {
    file_->setText(QFileInfo(path_).fileName());
    file_->setToolTip(path_);
    for (QLabel* l : {separator_, header_, count_}) l->setText(QStringLiteral("\u2026"));
    table_->hide();
    mode_->hide();
    problems_->setText(QStringLiteral("Reading the list\u2026"));
    setTextColor(problems_, theme::secondaryText());
    // Stays off until showChecked turns it on; a file that cannot be read leaves it off.
    use_->setEnabled(false);
    busy_ = true;
    progressText_->setText(QStringLiteral("Reading the list\u2026"));
    // The reader and the checker do not say how far they are: a busy bar, with the step beside it.
    progress_->setRange(0, 0);
    progressDelay_.start();

    // The worker reads only its copies: the file's path and the workspace as the list would leave it.
    const std::string path = path_.toStdString();
    const AppSettings next = withList(bridge_.settings(), path);
    // Shared by the dialog, the worker and the queued calls, so it stays valid after the dialog is
    // deleted. It is atomic because the UI thread sets it while the worker reads it.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    const QPointer<ImportListDialog> self(this);
    importPool().start([self, stop, path, next] {
        auto parsed = std::make_shared<Parsed>();
        const auto loaded = loadItemList(path);
        if (loaded)
            parsed->list = *loaded;
        else
            parsed->error = loaded.error().message;
        // The flag is looked at between steps only: a read or a check under way runs to its end,
        // and its result is then dropped.
        if (stop->load()) return;
        // Queued to the application's thread: the dialog may be gone by then, and the pointer says so
        // there, where the dialog lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, stop, parsed] {
                // Tested again at delivery, since the dialog can be closed after the call was
                // queued and still exist for a moment.
                if (self && !stop->load()) self->showParsed(parsed);
            },
            Qt::QueuedConnection);
        // Nothing to check without a list; showParsed reports the error and ends the busy state.
        if (!parsed->list) return;
        // Checked as the run will check it: against this project's data source and symbols.
        auto checked = std::make_shared<Checked>();
        // The checker gets the settings as withList made them, with the mode already changed and
        // the list named by its path.
        checked->problems = runProblems(next);
        if (stop->load()) return;
        // Queued to the same receiver as the first call, so showParsed always runs before
        // showChecked.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, stop, checked] {
                if (self && !stop->load()) self->showChecked(checked->problems);
            },
            Qt::QueuedConnection);
    });
}

// Accepting and rejecting both end here, so this one place stops the worker. The flag is set
// before the base class closes the dialog, which may then be deleted.
void ImportListDialog::done(int result) {
    // Cancel (or Use this list) ends the dialog at once; a worker still at it stops and is dropped.
    if (stop_) stop_->store(true);
    busy_ = false;
    progressDelay_.stop();
    QDialog::done(result);
}

// Runs on the UI thread with the first result. A failed read finishes the import here; otherwise
// the table and the labels are filled and the dialog stays busy until showChecked.
void ImportListDialog::showParsed(const std::shared_ptr<const Parsed>& parsed) {
    const AppSettings current = bridge_.settings();
    const AppSettings next = withList(current, path_.toStdString());
    if (!parsed->list) {
        busy_ = false;
        progressDelay_.stop();
        progressRow_->hide();
        separator_->setText(QStringLiteral("\u2014"));
        header_->setText(QStringLiteral("\u2014"));
        count_->setText(QStringLiteral("\u2014"));
        problems_->setText(qs(parsed->error));
        setTextColor(problems_, theme::error());
        use_->setEnabled(false);
        emit checkFinished();
        return;
    }
    const ParsedItemList& list = *parsed->list;
    progressText_->setText(QStringLiteral("Checking %L1 rows\u2026").arg(list.rows.size()));

    separator_->setText(separatorName(list));
    header_->setText(list.header ? QStringLiteral("Yes \u2014 the first line names the columns")
                                 : QStringLiteral("No \u2014 every line is an item"));

    const int columns = static_cast<int>(list.columns.size());
    // The limit is applied in the wider type, so the conversion to int sees kShownRows at most,
    // however long the list is.
    const int rows = static_cast<int>(std::min<std::size_t>(list.rows.size(), kShownRows));
    table_->setColumnCount(columns);
    table_->setRowCount(rows);
    for (int c = 0; c < columns; ++c) {
        const ListColumn& column = list.columns[static_cast<std::size_t>(c)];
        // The title says what the column is used for; the name written in the file goes into the
        // tooltip, if there is one.
        auto* item = new QTableWidgetItem(columnTitle(column, next.data.kind));
        if (!column.header.empty())
            item->setToolTip(QStringLiteral("\u201c%1\u201d in the file").arg(qs(column.header)));
        table_->setHorizontalHeaderItem(c, item);
    }
    for (int r = 0; r < rows; ++r) {
        const ListRow& row = list.rows[static_cast<std::size_t>(r)];
        // The row's line in the file, as the problems name it.
        table_->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(row.line)));
        // A row can be shorter than the list is wide: with three columns and two values the third
        // cell stays empty. Values beyond the last column are not shown.
        for (int c = 0; c < columns && c < static_cast<int>(row.values.size()); ++c)
            table_->setItem(r, c, new QTableWidgetItem(qs(row.values[static_cast<std::size_t>(c)])));
    }
    table_->resizeColumnsToContents();
    // As tall as its rows: a short list leaves no empty grid below them.
    int height = table_->horizontalHeader()->sizeHint().height() + 2 * table_->frameWidth();
    for (int r = 0; r < rows; ++r) height += table_->rowHeight(r);
    // Room for the horizontal scroll bar is always added, so that it does not cover the last row
    // when the columns are too wide.
    table_->setFixedHeight(height + table_->horizontalScrollBar()->sizeHint().height());
    table_->show();

    const std::size_t total = list.rows.size();
    QString count = total == 1 ? QStringLiteral("1 row") : QStringLiteral("%L1 rows").arg(total);
    // Compared with the rows in the table, so the note appears only when some were left out.
    if (total > static_cast<std::size_t>(rows)) count += QStringLiteral(" (the first %1 shown)").arg(rows);
    count_->setText(count);

    // Tells the person beforehand about the mode change that withList makes when the list is
    // accepted.
    if (next.mode != current.mode)
        mode_->setText(
            QStringLiteral("The mode changes to %1 to print one item per row.").arg(qs(std::string(label(next.mode)))));
    else
        mode_->setText(QStringLiteral("The run prints one item per row."));
    setTextColor(mode_, theme::secondaryText());
    mode_->show();
    problems_->setText(QStringLiteral("Checking every row\u2026"));
    setTextColor(problems_, theme::secondaryText());
}

// Runs last, after showParsed, and ends the busy state. With no problems it says so; otherwise it
// lists the first ones, up to kShownProblems, below a line with the full count.
void ImportListDialog::showChecked(const std::vector<std::string>& problems) {
    busy_ = false;
    progressDelay_.stop();
    progressRow_->hide();
    emit checkFinished();
    if (problems.empty()) {
        problems_->setText(QStringLiteral("\u2713 Every row can be printed."));
        setTextColor(problems_, theme::ok());
        use_->setEnabled(true);
        return;
    }
    use_->setEnabled(true);
    QStringList lines;
    lines
        << (problems.size() == 1
                ? QStringLiteral("1 problem \u2014 the run is refused until it is fixed:")
                : QStringLiteral("%L1 problems \u2014 the run is refused until they are fixed:").arg(problems.size()));
    // The dialog names the file above, so a problem names it by its file name: a long path would
    // push the reason out of sight.
    const QString prefix = path_ + ':';
    const QString shortName = QFileInfo(path_).fileName() + ':';
    for (std::size_t i = 0; i < std::min<std::size_t>(problems.size(), kShownProblems); ++i) {
        QString line = qs(problems[i]);
        // For the path "/lists/a.csv", the line "/lists/a.csv:12: reason" becomes "a.csv:12:
        // reason". The colon in the prefix keeps a longer path with the same beginning from
        // matching, and other lines stay as they are.
        if (line.startsWith(prefix)) line = shortName + line.mid(prefix.size());
        lines << line;
    }
    // The sizes are unsigned, so the subtraction relies on this condition to stay above zero.
    if (problems.size() > kShownProblems) lines << QStringLiteral("and %L1 more").arg(problems.size() - kShownProblems);
    problems_->setText(lines.join('\n'));
    setTextColor(problems_, theme::error());
    // The problems came after the dialog took its size: room for them without a scroll.
    if (height() < sizeHint().height()) resize(width(), sizeHint().height());
}

// Passes a function instead of finished settings, so withList is applied to the settings the
// bridge hands it and not to the copy taken in load. The path is captured by value, so the
// function does not depend on the dialog.
void ImportListDialog::useList() {
    const std::string path = path_.toStdString();
    bridge_.update(QStringLiteral("list.import"), [path](const AppSettings& s) { return withList(s, path); });
    accept();
}

// This and the three below return what the labels show at the moment: an ellipsis or a waiting
// message until the worker reports, and a dash in the first three after a failed read.
QString ImportListDialog::separatorText() const {
    return separator_->text();
}
QString ImportListDialog::headerText() const {
    return header_->text();
}
QString ImportListDialog::countText() const {
    return count_->text();
}
QString ImportListDialog::problemsText() const {
    return problems_->text();
}

// Returns at once, with the dialog open and modal to its parent window. The dialog deletes itself
// when closed, so the returned pointer must not be used after that, and the bridge has to outlive
// the dialog.
ImportListDialog* showImportList(QWidget* parent, StoreBridge& bridge, const QString& path) {
    auto* dialog = new ImportListDialog(bridge, path, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Does nothing when the person cancels the file choice. The suffixes offered are the ones
// isListFile accepts, and the two lists have to change together.
void chooseAndImportList(QWidget* parent, StoreBridge& bridge, Dialogs& dialogs) {
    const std::optional<QString> path = dialogs.openFile(
        parent, QStringLiteral("Import list"),
        FileTypes{QStringLiteral("Lists"), {QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("txt")}});
    if (path) showImportList(parent, bridge, *path);
}

}  // namespace kavelo::ui
