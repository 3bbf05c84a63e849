#pragma once

#include "vornet_connection.h"
#include "vornet_connection_table.h"
#include "vornet_prefetch.h"

namespace Vornet_Private {

// Walking thousands of connections, each one's memory has gone cold by the
// time its turn comes, and much of it lies behind pointers in blocks of
// its own. The walk asks for it ahead, one layer of pointers a turn: the
// connection six places ahead, what the one five places ahead points to,
// and so on, so that every load has a turn's work to arrive in instead of
// stalling the step in turn.
//
// Holds the list nodes after the one being stepped; only the stepped
// connection may leave the list while it is stepped.
class ConnectionLookahead {
public:
    static constexpr int kDepth = VNet_Connection::kPrefetchStages;

    explicit ConnectionLookahead(ConnectionList::Node* current)
    {
        ConnectionList::Node* node = current;
        for (auto& slot : m_ahead) slot = node = node ? node->next : nullptr;
    }

    // Each connection ahead gets the stage of its distance: the nearest
    // the deepest.
    void prefetch() const
    {
        for (int i = 0; i < kDepth; ++i) {
            if (m_ahead[i]) m_ahead[i]->payload->prefetchStage(kDepth - 1 - i);
        }
    }

    void advance()
    {
        for (int i = 0; i + 1 < kDepth; ++i) m_ahead[i] = m_ahead[i + 1];
        ConnectionList::Node*& farthest = m_ahead[kDepth - 1];
        if (!farthest) return;
        farthest = farthest->next;
        if (farthest) prefetchBlock(farthest->next, sizeof(ConnectionList::Node));
    }

private:
    ConnectionList::Node* m_ahead[kDepth];
};

}  // namespace Vornet_Private
