// The settings window's edits of the engine's working set.
#include "model/AppModel.h"

namespace quenlot {

void AppModel::unlinkMember(const std::string& member, const std::string& task) {
    engine_.workingSet.unlink(member, task);
    saveWorkingSet();
}

void AppModel::forgetAllLinks() {
    engine_.workingSet.reset();
    saveWorkingSet();
}

} // namespace quenlot
