#include "vornet_connection.h"
#include "vornet_node_private.h"
#include "vornet_prefetch.h"

namespace Vornet_Private {

// What an output step of a steady connection reads besides the connection
// itself: its control node (handle, private block, state table and the
// state there), and the history record its next packet takes.
void VNet_Connection::prefetchStage(int stage) const
{
    const VNet_Node_Private* node = stage >= 2 ? controlNodeBlock() : nullptr;
    const NodeStateTable* table = node ? node->connectionStates : nullptr;
    switch (stage) {
    case 0:
        prefetchBlock(this, sizeof(*this));
        break;
    case 1:
        prefetchBlock(m_controlNode, kCacheLine);
        prefetchBlock(m_history.data(), sizeof(HistoryRecord*) * kSequenceCount);
        break;
    case 2:
        prefetchBlock(node, sizeof(VNet_Node_Private));
        if (m_history.getCount() == kSequenceCount)
            prefetchBlock(m_history.data()[(m_current + 1) & (kSequenceCount - 1)], sizeof(HistoryRecord));
        break;
    case 3:
        prefetchBlock(table, sizeof(NodeStateTable));
        break;
    case 4:
        if (table) prefetchBlock(table->entryBlock(), kCacheLine);
        break;
    case 5:
        if (table) prefetchBlock(table->firstState(), sizeof(NodeConnState));
        break;
    default:
        break;
    }
}

}  // namespace Vornet_Private
