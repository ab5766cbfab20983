#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavelo {

// A label printer on the network that takes raw data on a TCP port (9100 unless told otherwise).
struct PrinterAddress {
    std::string host;
    int port = 9100;

    // "HOST" or "HOST:PORT" ("[::1]:9100" for an IPv6 address); none with the reason in `error`.
    static std::optional<PrinterAddress> parse(const std::string& text, std::string* error = nullptr);
};

struct SendResult {
    bool ok = false;
    long long bytesSent = 0;
    int labelsSent = 0;
    std::string error;  // "connection refused", "timed out after 5 s", … when not ok
};

// Sends ZPL as raw data, label by label, waiting at most `timeoutSeconds` to connect and for each
// write. `cancelled`, when given, is asked between labels: a run stopped there sends no half label.
// `progress` is told after each label (labels sent, labels in all).
SendResult sendZpl(const PrinterAddress& address, const std::string& zpl, int timeoutSeconds = 5,
                   const std::function<bool()>& cancelled = {}, const std::function<void(int, int)>& progress = {});

// Why a print queue's name cannot be handed to the platform's raw printing command, or none: an empty
// name, or one starting with '-', which the command would read as an option.
std::optional<std::string> queueNameProblem(const std::string& queue);

// Sends ZPL unfiltered to a print queue of the platform (`lp -d QUEUE -o raw`, the ZPL on its standard
// input, the queue one argument of its own and no shell in between). Waits at most `timeoutSeconds`
// for lp to take the data and finish; the error is lp's own message when it fails, "the lp command is
// not available" when there is none, "timed out after N s" when it hangs.
SendResult sendZplToQueue(const std::string& queue, const std::string& zpl, int timeoutSeconds = 30);

// The labels of a ZPL text, each "^XA … ^XZ" with what follows it up to the next label.
std::vector<std::string> splitZplLabels(const std::string& zpl);

}  // namespace kavelo
