#pragma once

#include "vornet_connection.h"
#include "vornet_control_private.h"
#include "vornet_node_private.h"

namespace Vornet_Private {

// Calls visit, in registration order, for every registered node that may
// hold a state for the connection: the shared nodes and the connection's
// own control node. The control nodes of the other connections never do,
// so what is done for one connection costs the same however many there
// are. The visit may remove the node it is given, and only that one.
template <class Visit>
void forEachNodeOf(const VNet_Control_Private& control, VNet_Connection* connection, Visit visit)
{
    VNet_Node_Private* own = connection->controlNodeBlock();
    if (own && own->control != &control) own = nullptr;
    for (auto* n = control.sharedNodes.first(); n;) {
        VNet_Node_Private* node = n->payload;
        n = n->next;
        if (own && own->registration < node->registration) {
            visit(own);
            own = nullptr;
        }
        visit(node);
    }
    if (own) visit(own);
}

}  // namespace Vornet_Private
