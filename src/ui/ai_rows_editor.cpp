#include "ui/ai_rows_editor.h"

#include <QCalendarWidget>
#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/gs1/ai_table.h"
#include "ui/controls/plain_text_field.h"
#include "ui/inputs_widgets.h"
#include "ui/theme.h"

namespace kavelo::ui::inputs {

namespace {

// The AI picker is drawn as a field of the palette in use (a style sheet without colours would paint it
// light in the dark theme).
QString pickerStyle() {
    return QStringLiteral(
        "QPushButton { text-align: left; padding: 3px 8px; background: palette(base); color: palette(text); "
        "border: 1px solid palette(mid); border-radius: 3px; } QPushButton:hover { border-color: palette(highlight); "
        "}");
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString aiText(const QString& ai) {
    return QStringLiteral("(%1) %2").arg(ai, qs(gs1::aiTitle(ai.toStdString())));
}

// What the empty field asks for: the date's form, the count of digits or the most characters.
QString placeholderFor(const std::string& ai) {
    const auto spec = gs1::findAi(ai);
    if (!spec) return {};
    switch (spec->check) {
        case gs1::AiCheck::date:
            return QStringLiteral("YYMMDD");
        case gs1::AiCheck::dateDay00:
            return QStringLiteral("YYMMDD (DD 00: end of month)");
        case gs1::AiCheck::dateTime:
            return QStringLiteral("YYMMDDHH[MM]");
        default:
            break;
    }
    const QString what =
        spec->charset == gs1::AiCharset::numeric ? QStringLiteral("digits") : QStringLiteral("characters");
    if (spec->fixedLength()) return QStringLiteral("%1 %2").arg(spec->maxLength).arg(what);
    return QStringLiteral("up to %1 %2").arg(spec->maxLength).arg(what);
}

// A small calendar drawn in the text colour, so it follows the theme without image files.
QIcon calendarIcon(const QColor& ink) {
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(16, 16) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 3, 12, 11), 1.5, 1.5);
    p.fillRect(QRectF(2, 3, 12, 3), ink);
    p.drawLine(QPointF(5, 1.5), QPointF(5, 4));
    p.drawLine(QPointF(11, 1.5), QPointF(11, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) p.drawRect(QRectF(4.5 + c * 2.7, 8 + r * 2.7, 1.6, 1.6));
    return QIcon(pm);
}

// Places a popup under its anchor, kept on the anchor's screen.
void placeUnder(QWidget* popup, QWidget* anchor) {
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = popup->size();
        if (at.x() + size.width() > area.right()) at.setX(std::max(area.left(), area.right() - size.width()));
        if (at.y() + size.height() > area.bottom())
            at.setY(std::max(area.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - size.height()));
    }
    popup->move(at);
}

// A push button that shows its text cut with "…" when the row is narrow, rather than widening it.
class ElidedButton : public QPushButton {
public:
    ElidedButton() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    void setFullText(const QString& text) {
        if (text == full_) return;
        full_ = text;
        setToolTip(text);
        setAccessibleName(text);
        elide();
    }
    QString fullText() const { return full_; }
    QSize sizeHint() const override {
        const QSize hint = QPushButton::sizeHint();
        return {std::min(hint.width(), 220), hint.height()};
    }
    QSize minimumSizeHint() const override { return {60, QPushButton::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        elide();
    }

private:
    void elide() {
        const int room = std::max(0, width() - 20);
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, room);
        if (shown != text()) setText(shown);
    }
    QString full_;
};

QToolButton* rowButton(const QString& key) {
    auto* b = new QToolButton;
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

}  // namespace

bool isDateAi(const std::string& ai) {
    const auto spec = gs1::findAi(ai);
    return spec && (spec->check == gs1::AiCheck::date || spec->check == gs1::AiCheck::dateDay00);
}

// --- AiPickerPopup ----------------------------------------------------------------------------------

AiPickerPopup::AiPickerPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("data.ai.pickerPopup"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    filter_ = new QLineEdit;
    filter_->setObjectName(QStringLiteral("data.ai.filter"));
    filter_->setPlaceholderText(QStringLiteral("Search AI by number or title"));
    filter_->setAccessibleName(QStringLiteral("Search AI"));
    filter_->installEventFilter(this);
    layout->addWidget(filter_);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("data.ai.list"));
    list_->setAccessibleName(QStringLiteral("Application identifiers"));
    list_->setUniformItemSizes(true);
    layout->addWidget(list_);
    connect(filter_, &QLineEdit::textChanged, this, &AiPickerPopup::setFilter);
    connect(list_, &QListWidget::itemActivated, this, [this] { pickCurrent(); });
    connect(list_, &QListWidget::itemClicked, this, [this] { pickCurrent(); });
    resize(320, 300);
}

void AiPickerPopup::open(QWidget* anchor, const QStringList& excluded, const QString& current) {
    if (list_->count() == 0) {
        // Built once, on first use: the table holds a few hundred AIs.
        for (const gs1::AiSpec& spec : gs1::knownAis()) {
            const QString ai = qs(spec.ai);
            auto* item = new QListWidgetItem(QStringLiteral("(%1) %2").arg(ai, qs(spec.title)), list_);
            item->setData(Qt::UserRole, ai);
            // What a search matches: "17 expiry date" as well as "(17) expiry date".
            item->setData(Qt::UserRole + 1, (ai + u' ' + qs(spec.title)).toCaseFolded());
        }
    }
    excluded_ = excluded;
    resize(std::max(anchor->width(), 320), 300);
    placeUnder(this, anchor);
    {
        const QSignalBlocker quiet(filter_);
        filter_->clear();
    }
    setFilter({});
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->data(Qt::UserRole).toString() == current && !list_->item(i)->isHidden()) {
            list_->setCurrentRow(i);
            list_->scrollToItem(list_->item(i), QAbstractItemView::PositionAtCenter);
        }
    }
    show();
    filter_->setFocus(Qt::PopupFocusReason);
}

void AiPickerPopup::setFilter(const QString& text) {
    const QString wanted = text.trimmed().toCaseFolded();
    const QString bare = wanted.startsWith(u'(') ? QString(wanted).remove(u'(').remove(u')') : wanted;
    int first = -1;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        const QString ai = item->data(Qt::UserRole).toString();
        const bool match =
            !excluded_.contains(ai) && (wanted.isEmpty() || item->data(Qt::UserRole + 1).toString().contains(bare) ||
                                        item->text().toCaseFolded().contains(wanted));
        item->setHidden(!match);
        if (match && first < 0) first = i;
    }
    // A search always has a choice ready for Return: an exact AI number first, else the first match.
    int chosen = first;
    for (int i = 0; i < list_->count() && !bare.isEmpty(); ++i)
        if (!list_->item(i)->isHidden() && list_->item(i)->data(Qt::UserRole).toString() == bare) chosen = i;
    list_->setCurrentRow(chosen);
}

QStringList AiPickerPopup::shownAis() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        if (!list_->item(i)->isHidden()) out << list_->item(i)->data(Qt::UserRole).toString();
    return out;
}

void AiPickerPopup::pickCurrent() {
    QListWidgetItem* item = list_->currentItem();
    if (!item || item->isHidden()) return;
    const QString ai = item->data(Qt::UserRole).toString();
    hide();
    emit picked(ai);
}

bool AiPickerPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Down:
            case Qt::Key_Up:
            case Qt::Key_PageDown:
            case Qt::Key_PageUp:
                // The list walks while the caret stays in the search field.
                QCoreApplication::sendEvent(list_, event);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                pickCurrent();
                return true;
            case Qt::Key_Escape:
                hide();
                return true;
            default:
                break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// --- AiDatePopup ------------------------------------------------------------------------------------

AiDatePopup::AiDatePopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("data.ai.datePopup"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    calendar_ = new QCalendarWidget;
    calendar_->setObjectName(QStringLiteral("data.ai.calendar"));
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // GS1 dates run from 2000 (YY 00) for the years this studio prints.
    calendar_->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    layout->addWidget(calendar_);
    endOfMonth_ = new QPushButton(QStringLiteral("End of month (day 00)"));
    endOfMonth_->setObjectName(QStringLiteral("data.ai.endOfMonth"));
    endOfMonth_->setToolTip(QStringLiteral("Writes day 00: the date is the last day of the month shown"));
    connect(endOfMonth_, &QPushButton::clicked, this, [this] {
        hide();
        emit picked(QDate(calendar_->yearShown(), calendar_->monthShown(), 1).toString(QStringLiteral("yyMM")) +
                    QStringLiteral("00"));
    });
    layout->addWidget(endOfMonth_);
    auto pick = [this](QDate date) {
        hide();
        emit picked(date.toString(QStringLiteral("yyMMdd")));
    };
    connect(calendar_, &QCalendarWidget::clicked, this, pick);
    connect(calendar_, &QCalendarWidget::activated, this, pick);
}

void AiDatePopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

void AiDatePopup::open(QWidget* anchor, const QString& yymmdd, bool day00) {
    endOfMonth_->setVisible(day00);
    QDate date = QDate::currentDate();
    if (yymmdd.size() == 6) {
        bool ok = true;
        const int yy = yymmdd.left(2).toInt(&ok);
        const int mm = ok ? yymmdd.mid(2, 2).toInt(&ok) : 0;
        const int dd = ok ? yymmdd.mid(4, 2).toInt(&ok) : 0;
        if (ok && mm >= 1 && mm <= 12) {
            const QDate month(2000 + yy, mm, 1);
            // Day 00 is the month's end.
            const QDate d = dd == 0 ? month.addMonths(1).addDays(-1) : QDate(2000 + yy, mm, dd);
            if (d.isValid()) date = d;
        }
    }
    calendar_->setSelectedDate(date);
    adjustSize();
    placeUnder(this, anchor);
    show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

// --- AiRowsEditor -----------------------------------------------------------------------------------

AiRowsEditor::AiRowsEditor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("data.ai"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(6);

    rowsBox_ = new QWidget;
    auto* rows = new QVBoxLayout(rowsBox_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    layout->addWidget(rowsBox_);

    setProblems_ = helpText({});
    setProblems_->setObjectName(QStringLiteral("data.ai.problems"));
    setProblems_->hide();
    layout->addWidget(setProblems_);

    add_ = new PaddedButton(QStringLiteral("Add AI"), QStringLiteral("data.ai.add"));
    add_->setToolTip(QStringLiteral("Adds an AI beside the identifier: lot, expiry date, weight, …"));
    connect(add_, &QPushButton::clicked, this, [this] { openPicker(-1); });
    auto* addRowLayout = new QHBoxLayout;
    addRowLayout->setContentsMargins(0, 0, 0, 0);
    addRowLayout->addWidget(add_);
    addRowLayout->addStretch(1);
    layout->addLayout(addRowLayout);

    pickerPopup_ = new AiPickerPopup(this);
    connect(pickerPopup_, &AiPickerPopup::picked, this, [this](const QString& ai) {
        const int row = pickingFor_;
        if (row < 0) {
            edit(
                QStringLiteral("add"), ai, -1,
                [a = ai.toStdString()](std::vector<AiField>& v) {
                    v.push_back({a, {}});
                },
                true);
            if (!rows_.empty() && rowCount() >= static_cast<int>(fields_.size()) && !fields_.empty())
                rows_[fields_.size() - 1].value->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (row >= static_cast<int>(fields_.size()) || qs(fields_[static_cast<std::size_t>(row)].ai) == ai) return;
        // The value stays: a slip of the picker loses nothing that was typed.
        edit(
            QStringLiteral("choose"), ai, row,
            [row, a = ai.toStdString()](std::vector<AiField>& v) {
                if (row < static_cast<int>(v.size())) v[static_cast<std::size_t>(row)].ai = a;
            },
            true);
        rows_[static_cast<std::size_t>(row)].value->setFocus(Qt::OtherFocusReason);
    });

    datePopup_ = new AiDatePopup(this);
    connect(datePopup_, &AiDatePopup::picked, this, [this](const QString& yymmdd) {
        const int row = datingFor_;
        if (row < 0 || row >= static_cast<int>(fields_.size())) return;
        edit(
            QStringLiteral("date"), qs(fields_[static_cast<std::size_t>(row)].ai), row,
            [row, value = yymmdd.toStdString()](std::vector<AiField>& v) {
                if (row < static_cast<int>(v.size())) v[static_cast<std::size_t>(row)].value = value;
            },
            true);
    });
}

void AiRowsEditor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The calendar pictogram is drawn in the text colour, and a style sheet resolves its palette colours
    // once: a theme switch draws both again.
    if (event->type() == QEvent::PaletteChange)
        for (Row& r : rows_) {
            r.date->setIcon(calendarIcon(palette().color(QPalette::Text)));
            r.picker->setStyleSheet(pickerStyle());
        }
}

void AiRowsEditor::edit(const QString& verb, const QString& ai, int row, const Change& change, bool stepOfItsOwn) {
    if (!onEdit) return;
    QString key = QStringLiteral("data.ai.%1.%2").arg(verb, ai);
    if (row >= 0 && verb == QLatin1String("change")) key += QStringLiteral(".%1").arg(row);
    if (stepOfItsOwn && onStepEnd) onStepEnd();
    onEdit(key, change);
    if (stepOfItsOwn && onStepEnd) onStepEnd();
}

QStringList AiRowsEditor::takenBesides(int row) const {
    QStringList taken = own_;
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i)
        if (i != row) taken << qs(fields_[static_cast<std::size_t>(i)].ai);
    return taken;
}

void AiRowsEditor::openPicker(int row) {
    pickingFor_ = row;
    QWidget* anchor = row < 0 ? static_cast<QWidget*>(add_) : rows_[static_cast<std::size_t>(row)].picker;
    const QString current = row < 0 ? QString() : qs(fields_[static_cast<std::size_t>(row)].ai);
    pickerPopup_->open(anchor, takenBesides(row), current);
}

void AiRowsEditor::addRow() {
    const int i = static_cast<int>(rows_.size());
    const QString prefix = QStringLiteral("data.ai.%1.").arg(i);
    Row r;
    r.box = new QWidget;
    r.box->setObjectName(prefix + QStringLiteral("row"));
    auto* v = new QVBoxLayout(r.box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    auto* picker = new ElidedButton;
    picker->setObjectName(prefix + QStringLiteral("picker"));
    picker->setStyleSheet(pickerStyle());
    r.picker = picker;
    top->addWidget(picker, 1);
    r.up = rowButton(prefix + QStringLiteral("up"));
    r.up->setArrowType(Qt::UpArrow);
    r.down = rowButton(prefix + QStringLiteral("down"));
    r.down->setArrowType(Qt::DownArrow);
    r.remove = rowButton(prefix + QStringLiteral("remove"));
    r.remove->setText(QStringLiteral("\u2715"));
    for (QToolButton* b : {r.up, r.down, r.remove}) top->addWidget(b);
    v->addLayout(top);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    r.value = new PlainTextField;
    r.value->setObjectName(prefix + QStringLiteral("value"));
    bottom->addWidget(r.value, 1);
    r.date = rowButton(prefix + QStringLiteral("date"));
    r.date->setIcon(calendarIcon(palette().color(QPalette::Text)));
    r.date->setAccessibleName(QStringLiteral("Pick date"));
    r.date->setToolTip(QStringLiteral("Pick the date from a calendar"));
    bottom->addWidget(r.date);
    v->addLayout(bottom);

    r.message = helpText({});
    r.message->setObjectName(prefix + QStringLiteral("message"));
    r.message->hide();
    v->addWidget(r.message);

    connect(r.picker, &QPushButton::clicked, this, [this, i] { openPicker(i); });
    connect(r.value, &PlainTextField::edited, this, [this, i](const QString& text) {
        if (i >= static_cast<int>(fields_.size())) return;
        edit(
            QStringLiteral("change"), qs(fields_[static_cast<std::size_t>(i)].ai), i,
            [i, value = text.toStdString()](std::vector<AiField>& v) {
                if (i < static_cast<int>(v.size())) v[static_cast<std::size_t>(i)].value = value;
            },
            false);
    });
    // Leaving a field ends its step: typing there again later is an edit of its own.
    connect(r.value, &QLineEdit::editingFinished, this, [this] {
        if (onStepEnd) onStepEnd();
    });
    connect(r.date, &QToolButton::clicked, this, [this, i] {
        if (i >= static_cast<int>(fields_.size())) return;
        datingFor_ = i;
        const AiField& field = fields_[static_cast<std::size_t>(i)];
        const auto spec = gs1::findAi(field.ai);
        datePopup_->open(rows_[static_cast<std::size_t>(i)].date, qs(field.value),
                         spec && spec->check == gs1::AiCheck::dateDay00);
    });
    auto move = [this, i](int by) {
        const int to = i + by;
        if (i >= static_cast<int>(fields_.size()) || to < 0 || to >= static_cast<int>(fields_.size())) return;
        edit(
            QStringLiteral("move"), qs(fields_[static_cast<std::size_t>(i)].ai), i,
            [i, to](std::vector<AiField>& v) {
                if (std::max(i, to) < static_cast<int>(v.size()))
                    std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(to)]);
            },
            true);
        // The focus follows the row it moved, so repeated presses keep moving it.
        if (to < static_cast<int>(rows_.size())) {
            QToolButton* same =
                by < 0 ? rows_[static_cast<std::size_t>(to)].up : rows_[static_cast<std::size_t>(to)].down;
            (same->isEnabled() ? static_cast<QWidget*>(same) : rows_[static_cast<std::size_t>(to)].value)
                ->setFocus(Qt::OtherFocusReason);
        }
    };
    connect(r.up, &QToolButton::clicked, this, [move] { move(-1); });
    connect(r.down, &QToolButton::clicked, this, [move] { move(+1); });
    connect(r.remove, &QToolButton::clicked, this, [this, i] {
        if (i >= static_cast<int>(fields_.size())) return;
        edit(
            QStringLiteral("remove"), qs(fields_[static_cast<std::size_t>(i)].ai), i,
            [i](std::vector<AiField>& v) {
                if (i < static_cast<int>(v.size())) v.erase(v.begin() + i);
            },
            true);
        add_->setFocus(Qt::OtherFocusReason);
    });

    // A row built later would otherwise be tabbed to after the whole panel: it goes before "Add AI".
    // (Qt orders only widgets that take the focus.)
    QWidget* before = rows_.empty() ? add_->previousInFocusChain() : static_cast<QWidget*>(rows_.back().date);
    while (before != add_ && before->focusPolicy() == Qt::NoFocus) before = before->previousInFocusChain();
    rowsBox_->layout()->addWidget(r.box);
    QWidget::setTabOrder(before, r.picker);
    QWidget* last = r.picker;
    for (QWidget* w : std::initializer_list<QWidget*>{r.up, r.down, r.remove, r.value, r.date}) {
        QWidget::setTabOrder(last, w);
        last = w;
    }
    rows_.push_back(r);
}

void AiRowsEditor::syncRow(int index, const AiField& field, int count) {
    Row& r = rows_[static_cast<std::size_t>(index)];
    const QString ai = qs(field.ai);
    if (r.ai != ai || r.picker->accessibleName().isEmpty()) {
        r.ai = ai;
        static_cast<ElidedButton*>(r.picker)->setFullText(aiText(ai));
        r.picker->setToolTip(QStringLiteral("%1 \u2014 click to choose another AI").arg(aiText(ai)));
        r.value->setAccessibleName(aiText(ai));
        r.value->setPlaceholderText(placeholderFor(field.ai));
        r.up->setAccessibleName(QStringLiteral("Move AI %1 up").arg(ai));
        r.down->setAccessibleName(QStringLiteral("Move AI %1 down").arg(ai));
        r.remove->setAccessibleName(QStringLiteral("Remove AI %1").arg(ai));
        r.up->setToolTip(r.up->accessibleName());
        r.down->setToolTip(r.down->accessibleName());
        r.remove->setToolTip(r.remove->accessibleName());
        r.date->setVisible(isDateAi(field.ai));
    }
    r.value->setStoredText(qs(field.value));
    r.up->setEnabled(index > 0);
    r.down->setEnabled(index + 1 < count);

    // An empty field is still to be filled: it says what it wants without a red frame. Anything
    // typed is checked against the AI's rules, with the reason under the field.
    std::optional<std::string> problem;
    if (!field.value.empty()) problem = gs1::aiValueProblem(field.ai, field.value);
    r.value->setInvalid(problem.has_value(), problem ? qs(*problem) : QString());
    if (problem) {
        r.message->setText(qs(*problem));
        setTextColor(r.message, theme::error());
    } else if (field.value.empty()) {
        r.message->setText(QStringLiteral("To fill in"));
        setTextColor(r.message, theme::secondaryText());
    }
    r.message->setVisible(problem.has_value() || field.value.empty());
}

void AiRowsEditor::sync(const std::vector<AiField>& fields, const QStringList& own, const QStringList& setProblems) {
    fields_ = fields;
    own_ = own;
    const int count = static_cast<int>(fields.size());
    while (rowCount() < count) addRow();
    for (int i = 0; i < rowCount(); ++i) {
        Row& r = rows_[static_cast<std::size_t>(i)];
        if (i < count) {
            syncRow(i, fields[static_cast<std::size_t>(i)], count);
            if (r.box->isHidden()) r.box->show();
        } else if (!r.box->isHidden()) {
            r.box->hide();
        }
    }
    rowsBox_->setVisible(count > 0);
    const QString problems = setProblems.join(u'\n');
    if (setProblems_->text() != problems) setProblems_->setText(problems);
    setTextColor(setProblems_, theme::error());
    setProblems_->setVisible(!problems.isEmpty());
}

}  // namespace kavelo::ui::inputs
