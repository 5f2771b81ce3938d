#include "settings/NotesPaneModel.h"

namespace quenlot {

AIStatusRow aiStatusRow(ResumeSuggester::Status status) {
    switch (status) {
    case ResumeSuggester::Status::available:
        return {QStringLiteral("green"), QObject::tr("Available: runs entirely on this computer")};
    case ResumeSuggester::Status::appleIntelligenceOff:
        return {QStringLiteral("orange"), QObject::tr("Turn on the on-device model to get suggestions")};
    case ResumeSuggester::Status::preparing:
        return {QStringLiteral("yellow"), QObject::tr("The on-device model is still downloading")};
    case ResumeSuggester::Status::unsupported:
        return {QStringLiteral("gray"), QObject::tr("Not available on this computer")};
    }
    return {QStringLiteral("gray"), QObject::tr("Not available on this computer")};
}

NotesPaneModel::NotesPaneModel(const ResumeSuggester& suggester, QObject* parent)
    : QObject(parent), suggester_(suggester), row_(aiStatusRow(suggester.status())) {}

void NotesPaneModel::refresh() {
    auto row = aiStatusRow(suggester_.status());
    if (row == row_) return;
    row_ = std::move(row);
    emit statusChanged();
}

} // namespace quenlot

#include "moc_NotesPaneModel.cpp"
