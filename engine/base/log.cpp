/*
 * Fans each written line out to the registered sinks, in the order they were added, stamped with
 * the clock's frame and unscaled time when a clock is set. The two sink classes register a
 * callback on construction and remove it by id on destruction. The log must therefore outlive
 * them, and the stream must outlive its sink.
 */
#include "engine/base/log.h"

#include "engine/base/time.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace engine {

int Log::addSink(Sink sink) {
    // Ids count up and are not reused, so removing a stale id cannot drop a later sink.
    const int id = nextId_++;
    sinks_.push_back(Entry{id, std::move(sink)});
    return id;
}

void Log::removeSink(int id) {
    std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

void Log::write(std::string_view channel, std::string_view text) {
    if (sinks_.empty() || !channelEnabled(channel)) return;
    LogRecord r;
    if (clock_) {
        r.frame = clock_->frameCount;
        r.time = clock_->unscaledTime;
    }
    // The record only views the caller's characters, so a sink that keeps them past the call must
    // copy them.
    r.channel = channel;
    r.text = text;
    // A sink must not add or remove sinks from here: that would invalidate this loop's iterators.
    for (const Entry& e : sinks_)
        e.sink(r);
}

void Log::setChannelEnabled(std::string_view channel, bool enabled) {
    if (enabled)
        disabled_.erase(std::string(channel));
    else
        disabled_.insert(std::string(channel));
}

bool Log::channelEnabled(std::string_view channel) const {
    // Testing for empty first spares building a string for the lookup while no channel is off.
    return disabled_.empty() || !disabled_.contains(std::string(channel));
}

std::string Log::formatLine(const LogRecord& r) {
    char head[64];
    std::snprintf(head, sizeof head, "F%llu T%.3f ", static_cast<unsigned long long>(r.frame),
                  r.time);
    std::string line(head);
    line.append(r.channel);
    line.push_back(' ');
    line.append(r.text);
    return line;
}

MemorySink::MemorySink(Log& log) : log_(log) {
    id_ = log_.addSink([this](const LogRecord& r) {
        lines_.push_back(Line{r.frame, r.time, std::string(r.channel), std::string(r.text)});
    });
}

MemorySink::~MemorySink() {
    log_.removeSink(id_);
}

std::vector<std::string> MemorySink::texts(std::string_view channel) const {
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.channel == channel) out.push_back(l.text);
    return out;
}

bool MemorySink::has(std::string_view channel, std::string_view text) const {
    return indexOf(channel, text) >= 0;
}

int MemorySink::indexOf(std::string_view channel, std::string_view text, int from) const {
    for (int i = std::max(from, 0); i < static_cast<int>(lines_.size()); ++i)
        if (lines_[i].channel == channel && lines_[i].text == text) return i;
    return -1;
}

StreamSink::StreamSink(Log& log, std::ostream& out) : log_(log) {
    // formatLine's text, written in pieces: a line made as a string every time would cost the
    // frame an allocation for each line it traces.
    id_ = log_.addSink([&out](const LogRecord& r) {
        char head[64];
        const int n = std::snprintf(head, sizeof head, "F%llu T%.3f ",
                                    static_cast<unsigned long long>(r.frame), r.time);
        // snprintf returns the untruncated length, or a negative value on failure; a result of 70
        // is cut to the 63 characters head holds.
        out.write(head, std::clamp(n, 0, static_cast<int>(sizeof head) - 1));
        out.write(r.channel.data(), static_cast<std::streamsize>(r.channel.size()));
        out.put(' ');
        out.write(r.text.data(), static_cast<std::streamsize>(r.text.size()));
        out.put('\n');
    });
}

StreamSink::~StreamSink() {
    log_.removeSink(id_);
}

} // namespace engine
