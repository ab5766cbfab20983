#pragma once
#include <QFrame>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/gs1/element_string.h"

class QCalendarWidget;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace kavelo::ui {

class PlainTextField;

namespace inputs {

// The list of AIs a picker offers, filtered as the user types a number or part of a title.
class AiPickerPopup : public QFrame {
    Q_OBJECT
public:
    explicit AiPickerPopup(QWidget* parent = nullptr);

    // Opens below `anchor` offering every known AI but `excluded`, the filter empty and `current` selected.
    void open(QWidget* anchor, const QStringList& excluded, const QString& current);
    // Shows only the AIs whose number or title holds `text` (ignoring case); the first one is selected.
    void setFilter(const QString& text);
    QLineEdit* filterField() const { return filter_; }
    QListWidget* list() const { return list_; }
    // The AIs shown, in order.
    QStringList shownAis() const;

signals:
    void picked(const QString& ai);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickCurrent();

    QLineEdit* filter_;
    QListWidget* list_;
    QStringList excluded_;
};

// Writes a date picked from a calendar as YYMMDD into a date AI's field.
class AiDatePopup : public QFrame {
    Q_OBJECT
public:
    explicit AiDatePopup(QWidget* parent = nullptr);
    // Opens below `anchor` at the date `yymmdd` holds (today when it holds none). With `day00` the
    // popup also offers the shown month's end as day 00 (AIs 11 to 17).
    void open(QWidget* anchor, const QString& yymmdd, bool day00);
    QCalendarWidget* calendar() const { return calendar_; }
    QPushButton* endOfMonth() const { return endOfMonth_; }

signals:
    void picked(const QString& yymmdd);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCalendarWidget* calendar_;
    QPushButton* endOfMonth_;
};

// Further AIs of a GS1 data source, one row each: the AI picker, the value (with a calendar for
// dates), up, down and remove; "Add AI" under them. Rows are built when their count grows and
// re-synced otherwise, so typing keeps the caret and costs no widget.
//
// Every change goes out through `onEdit` under an edit key "data.ai.<verb>.<ai>[.<row>]" (one undo
// step each; typing in one row merges), the owner storing it into the record.
class AiRowsEditor : public QWidget {
    Q_OBJECT
public:
    using Change = std::function<void(std::vector<AiField>&)>;

    explicit AiRowsEditor(QWidget* parent = nullptr);

    // What the owner does with an edit: store it under the key, as one undo step or merged with the
    // edits before it under the same key.
    std::function<void(const QString& key, const Change& change)> onEdit;
    // Ends the current undo step (a click is a step of its own even when the same key follows).
    std::function<void()> onStepEnd;

    // Shows the stored fields. `own` are the identifier's AIs (01 and 21, or 00), never offered.
    // `setProblems` are the rules the whole set breaks beyond each value's own (an AI given twice, a
    // pair required), shown under the rows.
    void sync(const std::vector<AiField>& fields, const QStringList& own, const QStringList& setProblems);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    AiPickerPopup* pickerPopup() const { return pickerPopup_; }
    AiDatePopup* datePopup() const { return datePopup_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Row {
        QWidget* box = nullptr;
        QPushButton* picker = nullptr;
        PlainTextField* value = nullptr;
        QToolButton* date = nullptr;
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
        QToolButton* remove = nullptr;
        QLabel* message = nullptr;
        QString ai;
    };

    void addRow();
    void syncRow(int index, const AiField& field, int count);
    void edit(const QString& verb, const QString& ai, int row, const Change& change, bool stepOfItsOwn);
    QStringList takenBesides(int row) const;
    void openPicker(int row);  // -1: the "Add AI" button, adding a row

    std::vector<Row> rows_;
    std::vector<AiField> fields_;
    QStringList own_;
    QWidget* rowsBox_;
    QPushButton* add_;
    QLabel* setProblems_;
    AiPickerPopup* pickerPopup_;
    AiDatePopup* datePopup_;
    int pickingFor_ = -1;
    int datingFor_ = -1;
};

// Whether the AI's data is a date the calendar can write (YYMMDD).
bool isDateAi(const std::string& ai);

}  // namespace inputs
}  // namespace kavelo::ui
