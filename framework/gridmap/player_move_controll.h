#pragma once
// Walks a character across the map along A* paths, cell corner by cell corner, at a speed the
// scripts can scale: the walk animation and the heading, a role's own cell kept blocked, a
// random walk after a quiet spell, a walk back into view when the camera left the walker off
// screen, the off-screen part of long paths skipped; callbacks and the events 10013 (a walk
// ended) and 10024 (a role is stuck) report to the scripts.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/lua/lua.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace Engine {
class Animator;
class SceneObject;
class Transform;
}  // namespace Engine

namespace Game::GridMapSystem {

class PlayerMoveControll : public Engine::Behaviour {
    VELMORA_TYPE(PlayerMoveControll, Engine::Behaviour)
public:
    static constexpr int kWalkEnded = 10013;
    static constexpr int kRoleStuck = 10024;
    static constexpr float kDefaultSpeed = 4.0f;
    static constexpr float kBackIntoViewSpeed = 4.8f;

    std::vector<int> listAStartPath;
    int nStartIndex = 0;
    float nAddFreeTime = 0, nAllFreeTime = 15;
    bool bRole = false;
    bool bStartMove = false;
    float nTeleporting = 90;
    Engine::Vector3 v3cEndPos, v3cStartPos;
    Engine::Quaternion endRotation;
    float framSpeed = 0;
    Engine::Ref<Engine::SceneObject> objPlayer;
    Engine::Ref<Engine::Transform> objPlayerTrans, rotationTarget;
    bool is2D = false;
    bool bForbiddenMove = false;
    bool bOperate = false;
    float defaultSpeed = kDefaultSpeed;
    float fSpeed = kDefaultSpeed;
    std::function<void()> timeOverListen;
    std::function<void()> OnFinishWalk;
    bool bCanRandomRun = true, bMoveScreenMid = false;
    std::function<void(bool)> aStarMoveStartListen;
    Engine::LuaFunction BagOverflowDownSpeedPercent;
    int nCurrentGirdIndex = -1;
    bool bOnMoveScreen = false;
    Engine::Vector3 v3cLastScreenMidPos;
    bool bCameraMoveForb = false;

    void SetMoveState(bool flag) { bForbiddenMove = flag; }
    void SetRoleState(bool isRole) { bRole = isRole; }
    void SetPlayerRandomRunState(bool isRandomRun) { bCanRandomRun = isRandomRun; }
    void SetMoveScreenMidFlag(bool isMoveScreenMid) { bMoveScreenMid = isMoveScreenMid; }
    void SetBagOverflowDownSpeedPercent(Engine::LuaFunction provider) { BagOverflowDownSpeedPercent = std::move(provider); }
    float GetBagOverflowDownSpeedPercent() const;
    float GetSpeedPercent() const { return fSpeed; }
    void SetPlayerOperateState(bool bOnOperate) { bOperate = bOnOperate; }
    void AddFinishWalk(std::function<void()> callback);
    void SetFinishWalk(std::function<void()> callback);
    void SetMoveOverEvent(std::function<void(bool)> callback);
    void SetEvent(std::function<void()> callback);
    void SetPlayerBlock();
    void ClearPlayerBlock();

    void AStarRun(const Engine::Vector3& endWorldPos, bool bGetPartPath);
    void AStarRun(const Engine::Vector3Int& endGirdPos, bool bGetPartPath);
    void DoMoveEvent(bool flag);
    void StartRun(const Engine::Vector3& endV3cPos, const Engine::Vector3& startPos, std::function<void()> fnTimeOverListen);
    void ClickScenceMove();
    void ClickScenceMove(std::function<void(bool)> moveStart, std::function<void()> finish);
    void SetWalkState(bool flag);
    void StartRandomRun();
    void StartOutScreenMoveToMid();
    void OutScreenMoveToMid();
    void PlayAttack(bool flag);
    void PlayPick(bool flag);

    void Init();
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void NextSegment();
    Engine::Animator* PlayerAnimator() const;
    void PlayState(const char* state);
    bool GetWalk() const;
    // The role's root (objPlayer's grandparent), whose name the events carry; null for others.
    Engine::SceneObject* RoleRoot() const;
    void SendRoleEvent(int id) const;

    Engine::Vector3 m_segmentEnd;
    std::function<void()> m_segmentDone;
    bool m_started = false;
};

}  // namespace Game::GridMapSystem
