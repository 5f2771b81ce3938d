#pragma once

// The application's loggers: one subsystem, one category per area, each logger made once on
// first use (thread-safe) and shared everywhere. Every fixed log text lives below, once, so
// that callers use the constant and never retype the text. Log texts are French.
#include "platform/Log.h"

#include <optional>
#include <string>
#include <string_view>

namespace quenlot {

namespace Log {

inline constexpr std::string_view fallbackSubsystem = "com.quenlot.app";

// The subsystem for a bundle identifier: the identifier itself, else the fallback.
std::string subsystemFor(const std::optional<std::string>& bundleIdentifier);
// The main bundle's identifier or the fallback, settled by the first logger made.
const std::string& subsystem();

// Opens a logger of the subsystem for `category`; the loggers below are made only through it.
platform::Logger make(std::string_view category);

const platform::Logger& activity();
const platform::Logger& accessibility();
const platform::Logger& browsers();
const platform::Logger& permissions();
const platform::Logger& engine();
const platform::Logger& notch();
const platform::Logger& persistence();
const platform::Logger& restore();
const platform::Logger& intelligence();
const platform::Logger& updates();

} // namespace Log

namespace LogCategory {
inline constexpr std::string_view activity = "Activity";
inline constexpr std::string_view accessibility = "Accessibility";
inline constexpr std::string_view browsers = "Browsers";
inline constexpr std::string_view permissions = "Permissions";
inline constexpr std::string_view engine = "Engine";
inline constexpr std::string_view notch = "Notch";
inline constexpr std::string_view persistence = "Persistence";
inline constexpr std::string_view restore = "Restore";
inline constexpr std::string_view intelligence = "Intelligence";
inline constexpr std::string_view updates = "Updates";
} // namespace LogCategory

// The messages, by category, with the level each is written at and what its placeholders
// take. Identifiers of applications and the scripting and language-model error texts are
// public; user content is private; persistence and restore error texts carry no mark, so they
// stay redacted; the short state words are StaticText values so they show in clear.
namespace LogText {

// Activity, debug: application name, window title (or noWindowTitle).
inline constexpr std::string_view activityEvent = "%{public}s: %{private}s";
inline constexpr platform::StaticText noWindowTitle{"∅"};
// Activity, default: calendars chosen in the settings, as counts: linked, already there, left out
// past the limit per folder, and that limit; the seconds after which a choice was stopped.
inline constexpr std::string_view calendarsChosen =
    "Calendriers choisis : %ld ajouté(s), %ld déjà là, %ld laissé(s) de côté (au plus %ld par dossier)";
inline constexpr std::string_view calendarsStopped = "Ajout de calendriers arrêté après %ld s";

// Accessibility, error: process id.
inline constexpr std::string_view observerCreateFailed = "AXObserverCreate a échoué pour pid %d";

// Browsers: debug, error number and bundle identifier; default, bundle identifier; debug,
// error number and bundle identifier.
inline constexpr std::string_view tabReadFailed = "Lecture d'onglets impossible (%ld) pour %{public}s";
inline constexpr std::string_view automationDenied = "Automatisation refusée pour %{public}s : on continue sans URL";
inline constexpr std::string_view tabSelectFailed = "Sélection d'onglet impossible (%ld) pour %{public}s";

// Permissions, info: accessibilityGranted or accessibilityRevoked.
inline constexpr std::string_view accessibilityChanged = "Accessibilité : %s";
inline constexpr platform::StaticText accessibilityGranted{"accordée"};
inline constexpr platform::StaticText accessibilityRevoked{"retirée"};

// Engine: info, the declared flag; info, the decision's description; info, demo mode; info,
// idleBegan or idleEnded; default, the status code.
inline constexpr std::string_view focusDeclared = "Concentration : tâche déclarée %{bool}d";
inline constexpr std::string_view decision = "Décision : %{private}s";
inline constexpr std::string_view thresholdsUpdated = "Seuils mis à jour (présentation : %{bool}d)";
inline constexpr std::string_view idleChanged = "Inactivité : %s";
inline constexpr platform::StaticText idleBegan{"début"};
inline constexpr platform::StaticText idleEnded{"fin"};
inline constexpr std::string_view defaultMicrophoneUnreadable = "Micro par défaut illisible (%d)";
// Engine, info: the machine woke, and what fell due while it slept has run.
inline constexpr std::string_view delaysRecheckedOnWake = "Réveil : les délais échus pendant la veille ont couru";
// Engine, info: a gesture of the welcome tour made for the first time (tourHovered, tourPinned
// or tourParked), as the tour's window ticks it off.
inline constexpr std::string_view tourGestureDone = "Visite guidée : geste fait (%s)";
inline constexpr platform::StaticText tourHovered{"survol"};
inline constexpr platform::StaticText tourPinned{"épingle"};
inline constexpr platform::StaticText tourParked{"pensée garée"};
// Engine, default (kept without asking, so that a day's figures can be explained later), once
// for each time the clocks show time unseen, in whole seconds: a stall alone (the process stood
// still, or the machine slept with no signal), with the seconds counted as away; a wall clock
// stepped (clockAhead or clockBack), by how much, with the seconds counted as away (a stall's
// during the step, or none).
inline constexpr std::string_view timeStalled =
    "Temps non vu : programme arrêté ou veille sans signal, %ld s comptée(s) comme absence";
inline constexpr std::string_view clockStepped = "Temps non vu : horloge %s de %ld s, %ld s comptée(s) comme absence";
inline constexpr platform::StaticText clockAhead{"avancée"};
inline constexpr platform::StaticText clockBack{"reculée"};

// Notch, info: none; the notch style's name.
inline constexpr std::string_view fullScreenQuiet = "Plein écran : notch non affiché";
inline constexpr std::string_view notchExpanded = "Notch déplié (%s)";
// Notch, info, while the notch is not drawn: the card's case and its countdown in whole seconds
// (0 for none); a closed card; what sits beside the closed notch (its case, or noCompact).
inline constexpr std::string_view cardShown = "Carte : %{public}s (%ld s)";
inline constexpr std::string_view cardClosed = "Carte fermée";
inline constexpr std::string_view compactShown = "À côté du notch : %{public}s";
inline constexpr std::string_view noCompact = "rien";

// Persistence: default, default, then error, error, error, fault with the error text.
inline constexpr std::string_view allDataErased = "Toutes les données ont été effacées";
inline constexpr std::string_view noteWithoutSnapshot = "Note enregistrée sans snapshot (capture pas encore terminée)";
inline constexpr std::string_view saveFailed = "Sauvegarde impossible : %s";
// Persistence, default: the number of changes written by the first save that reaches the store
// file after saves failed (the failure is logged once, when saving stops).
inline constexpr std::string_view saveResumed = "Sauvegarde rétablie : %ld modification(s) écrite(s)";
inline constexpr std::string_view eraseFailed = "Effacement impossible : %s";
inline constexpr std::string_view purgeFailed = "Purge impossible : %s";
inline constexpr std::string_view storeOpenFailed = "Ouverture du store impossible : %s. Repli en mémoire.";
// Persistence: error, the number of changes and the error text, when the last try at quitting
// fails; default, when the store file is made again after its folder was removed.
inline constexpr std::string_view unsavedAtExit = "Fermeture : %ld modification(s) non sauvegardée(s) perdue(s) : %s";
// Persistence, default: at quitting, the number of changes the store file could not take (and
// why), kept beside it for the next start; at start, the number of them written into it.
inline constexpr std::string_view keptAtExit =
    "Fermeture : %ld modification(s) gardée(s) pour le prochain démarrage : %s";
inline constexpr std::string_view keptWritten =
    "Démarrage : %ld modification(s) gardée(s) à la fermeture écrite(s)";
// Persistence, error: at start, a file of kept changes that cannot be used (its name, and why),
// set aside under the second name so that the next quit can keep its own; or left where it is,
// when it could not be moved (and why not).
inline constexpr std::string_view keptSetAside = "Démarrage : %{public}s mis de côté sous %{public}s : %s";
inline constexpr std::string_view keptNotSetAside = "Démarrage : %{public}s inutilisable et impossible à mettre de côté : %s";
inline constexpr std::string_view storeRecreated = "Dossier de données supprimé : store recréé avec son contenu";
// Persistence, default: the number of records kept in memory and moved into the store file when
// it could be opened after all.
inline constexpr std::string_view storeReopened =
    "Store ouvert après le repli en mémoire : %ld enregistrement(s) versé(s) dans le fichier";
// Persistence, default: a setting's key whose stored value is unreadable and so reads as
// its default.
inline constexpr std::string_view settingUnreadable = "Réglage %{public}s illisible : valeur par défaut";
// Persistence, default: a setting's key, the value assigned outside its range and the
// nearest value of the range, which is kept.
inline constexpr std::string_view settingClamped = "Réglage %{public}s hors limites (%d) : %d retenu";

// Restore: info, windows and browsers; default, the failure text; info, placed, reopened and
// failures; error, bundle identifier and error text (twice); info, application name and
// whether the window was raised.
inline constexpr std::string_view snapshotTaken = "Snapshot : %ld fenêtre(s), %ld navigateur(s)";
inline constexpr std::string_view notRestored = "Non restauré : %{private}s";
inline constexpr std::string_view restoreSummary = "Restauration : %ld placée(s), %ld rouverte(s), %ld échec(s)";
inline constexpr std::string_view activationFailed = "Activation impossible de %{public}s : %s";
inline constexpr std::string_view openFailed = "Ouverture impossible avec %{public}s : %s";
inline constexpr std::string_view returnedTo = "Retour vers %{public}s (fenêtre remontée : %{bool}d)";

// Onboarding, error: why the login item could not be registered (it may name the user's
// folders, so it carries no mark).
inline constexpr std::string_view loginItemNotRegistered = "Élément de connexion non enregistré : %s";

// Intelligence: info, the window title; default, the error text (three times); info, none.
inline constexpr std::string_view relatedByModel = "Lié à la tâche par Apple Intelligence : %{private}s";
inline constexpr std::string_view daySummaryFailed = "Bilan du jour impossible : %{public}s";
inline constexpr std::string_view relatednessFailed = "Lien à la tâche impossible à juger : %{public}s";
inline constexpr std::string_view modelUnavailable = "Modèle on-device indisponible : pas de suggestion";
inline constexpr std::string_view suggestionFailed = "Suggestion impossible : %{public}s";

// Updates, error: the error text (twice).
inline constexpr std::string_view updaterStartFailed = "Le module de mise à jour n'a pas démarré : %{public}s";
inline constexpr std::string_view updateFailed = "Mise à jour : %{public}s";

} // namespace LogText

} // namespace quenlot
