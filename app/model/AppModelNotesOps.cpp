// The model's operations on resume notes that the windows call.
#include "model/AppModel.h"

namespace quenlot {

void AppModel::refreshUnreturnedNotes() { engine_.setUnreturnedNotes(store_.openResumeNotes()); }

} // namespace quenlot
