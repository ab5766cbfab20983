#pragma once
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/app_settings.h"
#include "core/model/batch.h"
#include "core/model/label_spec.h"
#include "ui/store_bridge.h"

namespace kavelo::ui {

// What one printed symbol gave back when it was read from its print raster.
// The texts are for a person: GS1 data as its human-readable interpretation "(01) 80614141123458 (21) 6789"
// with the symbology identifier apart, control characters named ("<GS>"), never written raw.
struct ScanFinding {
    std::string subject;              // "QR Code", "Item 2000 · GS1-128"
    std::string expected;             // what a scanner should report
    std::optional<std::string> read;  // what it did report; none when nothing was read
    std::string symbologyId;          // the read's symbology identifier ("]C1") when it read GS1 data
    bool ok = false;                  // the read is exactly the symbol's data, byte for byte, GS1 data as GS1
};

// Data as a person reads it: each C0 control character and DEL by its name in angle brackets ("<GS>",
// "<LF>"), everything else as it is.
std::string shownData(std::string_view data);

struct ScanVerdict {
    std::vector<ScanFinding> findings;   // empty when the workspace prints no symbol
    std::optional<std::string> problem;  // the print image could not be made (the export would say why)
    bool ok() const;
};

// Reads back, with an independent decoder, every symbol the workspace prints, the way it prints: the
// export's raster at the workspace's dpi (the designed label's placement size, the first and last item
// of a run). The work runs on a worker thread; of several requests only the newest one's verdict is
// delivered, and at most one read runs at a time.
class ScanCheck : public QObject {
    Q_OBJECT
public:
    explicit ScanCheck(StoreBridge& bridge, QObject* parent = nullptr);
    ~ScanCheck() override;

    // The verdict for the workspace as it is now, or none while a newer check is still running (after
    // a short grace period, so that typing does not make the line flicker).
    const std::optional<ScanVerdict>& verdict() const { return shown_; }
    // Whether a check is under way or queued.
    bool busy() const { return running_; }

    // The check itself, on the calling thread. In the serialized modes `run` is the workspace's run when
    // given (the store has built it already), else it is built here.
    static ScanVerdict run(const AppSettings& settings, const LabelSpec& label,
                           const std::optional<Batch>* run = nullptr);

signals:
    void verdictChanged();

private:
    void request();
    void start();
    void finished(quint64 generation, const ScanVerdict& verdict);

    StoreBridge& bridge_;
    QThreadPool pool_;
    QTimer coalesce_;
    QTimer grace_;
    quint64 generation_ = 0;
    bool running_ = false;
    std::optional<ScanVerdict> shown_;
};

}  // namespace kavelo::ui
