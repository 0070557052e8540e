/*
 * Gives the memo its peer; the lines stay in the caller's list.
 */
#include "vcl/memo.h"

#include "vcl/backend.h"

namespace korvane::vcl {

TMemo::TMemo(TForm* owner, SummaryList& lines) : TControl(owner), lines_(lines) {
    AttachPeer(backend::CreateMemoPeer(*this, owner->Peer()));
}

}  // namespace korvane::vcl
