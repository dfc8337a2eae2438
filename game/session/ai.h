// The computer-driven characters' state machine: target choice, attacks,
// walking to goals and the goal commands of scripts and followers.
#pragma once

#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

struct Perso;

constexpr float ATTACK_DECISION_PERIOD = 5.0f;
constexpr float PROVOKED_ATTACK_TIME = 45.0f;
constexpr float GOAL_REACHED_DISTANCE = 50.0f;
constexpr float TARGET_REACHED_DISTANCE = 20.0f;
constexpr float DOOR_SEARCH_DISTANCE = 150.0f;
// Status of a character carried by a trajectory follower.
constexpr int S_CARRIED = 2;

void UpdateAllCharacterAI();
void UpdateCharacterAI(int slot);

void ChooseAttackTarget(int slot);
void StartAttack(Perso& record, int row, float time);
void SetAttackTarget(int a, int b, float time);
void RefreshAttackTarget(Perso& record, int row);
int FindAttackTargetEntry(const Perso& record);
void UpdateAttack(int slot);
bool IsAttackInRange(int slot);
void ChooseAttack(int slot);
void ProvokeCharacter(int attacker, int victim);

int MoveTowardGoal(int slot);
int ApproachTarget(int slot);
void FaceGoal(int slot);
void OpenDoorAhead(int slot);

// Goal commands.
void CharacterGoTo(int slot, const Zarngen::CVector3& point);
void CharacterRunTo(int slot, const Zarngen::CVector3& point);
void CharacterFollowTrajectory(int slot, int trajectory);
void PlaceCharacterAtTrajectoryKey(int slot, int trajectory, int key);
int AdvanceTrajectoryKey(int slot);
void StopCharacterTrajectory(int slot);
void EndCharacterGoal(int slot);
void HandCharacterToFollower(int slot);
void SetCharacterCollision(int slot, int on);

} // namespace Brask
