#pragma once

namespace content {

// The battle's interface in a level scene: the top band (gold, level, the level's progress,
// base health, speed and pause), the win and loss banner, the floating damage numbers, the
// pause menu and the settings panel, and at level 0 the guide's overlay.
void BuildBattleHud();

// The end-of-level screen over a small level whose result is raised on purpose (the shipped
// levels never raise levelCompleted or levelFailed): "EndGameWin", "EndGameLose".
void RegisterEndGameScenes();

}  // namespace content
