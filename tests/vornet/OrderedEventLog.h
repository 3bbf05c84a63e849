// The reliable ordered events one node sent one peer and what the peer's
// proxy of the node handed over of them. Each event carries the time it
// was sent, and a stream sends at most one event per frame, so that time
// names the event and tells its place in the stream: an arrival other than
// the next one sent is out of turn, a second arrival of one event a
// duplicate.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace moving_crowd {

// One event: when it was sent and, once the peer took it, how long that
// took (milliseconds).
struct EventWait {
    uint32_t sentAt = 0;
    bool arrived = false;
    uint32_t waitMs = 0;
};

class OrderedEventLog {
public:
    void sent(uint32_t at) { m_events.push_back(EventWait{at}); }

    void arrived(uint32_t sentAt, uint32_t now)
    {
        auto it = std::lower_bound(m_events.begin(), m_events.end(), sentAt,
                                   [](const EventWait& event, uint32_t at) { return event.sentAt < at; });
        if (it == m_events.end() || it->sentAt != sentAt) {
            ++m_strangers;
            return;
        }
        if (it->arrived) {
            ++m_duplicates;
            return;
        }
        const size_t index = size_t(it - m_events.begin());
        if (index != m_nextInTurn) ++m_outOfTurn;
        m_nextInTurn = std::max(m_nextInTurn, index + 1);
        it->arrived = true;
        it->waitMs = now - sentAt;
    }

    const std::vector<EventWait>& events() const { return m_events; }
    size_t missing() const
    {
        return size_t(std::count_if(m_events.begin(), m_events.end(), [](const EventWait& e) { return !e.arrived; }));
    }
    // The longest wait of the events sent in [from, to); one not yet taken
    // counts as waiting until now.
    uint32_t longestWait(uint32_t from, uint32_t to, uint32_t now) const
    {
        uint32_t longest = 0;
        for (const EventWait& event : m_events) {
            if (event.sentAt < from || event.sentAt >= to) continue;
            longest = std::max(longest, event.arrived ? event.waitMs : now - event.sentAt);
        }
        return longest;
    }
    // The events taken in [from, to).
    size_t arrivedIn(uint32_t from, uint32_t to) const
    {
        return size_t(std::count_if(m_events.begin(), m_events.end(), [&](const EventWait& event) {
            return event.arrived && event.sentAt + event.waitMs >= from && event.sentAt + event.waitMs < to;
        }));
    }
    // Arrivals handed over before an event sent earlier, or after one sent
    // later had arrived.
    uint32_t outOfTurn() const { return m_outOfTurn; }
    uint32_t duplicates() const { return m_duplicates; }
    // Arrivals that name no event sent.
    uint32_t strangers() const { return m_strangers; }

private:
    std::vector<EventWait> m_events;
    size_t m_nextInTurn = 0;
    uint32_t m_outOfTurn = 0;
    uint32_t m_duplicates = 0;
    uint32_t m_strangers = 0;
};

}  // namespace moving_crowd
