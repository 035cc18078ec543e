#pragma once
// The log: diagnostic lines and the trace of observable events.
//
// Everything observable goes through `Log::write(channel, text)`. A trace sink prints each record
// as one line:  F<frame> T<unscaled seconds, 3 decimals> <channel> <text>
// Channels in use: log (the game's diagnostic lines, verbatim), warn, error, scene, prefs, url,
// app, ui, analytics, ad.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

struct Time;

struct LogRecord {
    std::uint64_t frame = 0;
    double time = 0.0;
    std::string_view channel;
    std::string_view text;
};

class Log {
public:
    using Sink = std::function<void(const LogRecord&)>;

    /// The clock stamped on every record. Without one, frame and time are 0.
    void setClock(const Time* time) { clock_ = time; }

    int addSink(Sink sink);
    void removeSink(int id);

    void write(std::string_view channel, std::string_view text);
    /// A line made of pieces, joined in a buffer the log keeps (a line made as a string each
    /// time would be an allocation each time). `join` appends the line's text to the buffer it
    /// is given; nothing is joined while no sink listens or the channel is off. Sinks must not
    /// write lines of their own.
    template <class Join>
    void writeJoined(std::string_view channel, const Join& join) {
        if (sinks_.empty() || !channelEnabled(channel)) return;
        line_.clear();
        join(line_);
        write(channel, line_);
    }
    void info(std::string_view text) { write("log", text); }
    void warning(std::string_view text) { write("warn", text); }
    void error(std::string_view text) { write("error", text); }

    /// Channels switched off write nothing to any sink (the app's --quiet-ui turns "ui" off).
    void setChannelEnabled(std::string_view channel, bool enabled);
    bool channelEnabled(std::string_view channel) const;

    /// "F12 T0.200 log hit1"
    static std::string formatLine(const LogRecord& record);

private:
    struct Entry {
        int id;
        Sink sink;
    };
    std::vector<Entry> sinks_;
    std::unordered_set<std::string> disabled_;
    const Time* clock_ = nullptr;
    int nextId_ = 1;
    std::string line_; ///< writeJoined's buffer
};

/// Keeps every record in memory; for tests.
class MemorySink {
public:
    explicit MemorySink(Log& log);
    ~MemorySink();
    MemorySink(const MemorySink&) = delete;
    MemorySink& operator=(const MemorySink&) = delete;

    struct Line {
        std::uint64_t frame;
        double time;
        std::string channel;
        std::string text;
    };
    const std::vector<Line>& lines() const { return lines_; }
    /// Texts of one channel, in order.
    std::vector<std::string> texts(std::string_view channel) const;
    /// True if a line with this channel and text was written.
    bool has(std::string_view channel, std::string_view text) const;
    /// Index of the first such line at or after `from`, or -1.
    int indexOf(std::string_view channel, std::string_view text, int from = 0) const;
    void clear() { lines_.clear(); }

private:
    Log& log_;
    int id_;
    std::vector<Line> lines_;
};

/// Prints trace lines to a stream.
class StreamSink {
public:
    StreamSink(Log& log, std::ostream& out);
    ~StreamSink();
    StreamSink(const StreamSink&) = delete;
    StreamSink& operator=(const StreamSink&) = delete;

private:
    Log& log_;
    int id_;
};

} // namespace engine
