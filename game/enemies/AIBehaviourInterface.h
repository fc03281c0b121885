#pragma once

/// What every monster controller does, one call per state tick plus the damage receiver; `T` is
/// the type of a damage amount.
template <class T>
class AIBehaviourInterface {
public:
    virtual ~AIBehaviourInterface() = default;
    /// One tick in Idle.
    virtual void Idle() = 0;
    /// One tick in Rampage.
    virtual void Rampage() = 0;
    /// One tick in Patrol.
    virtual void Patrol() = 0;
    /// One tick in Chase.
    virtual void Chase() = 0;
    /// One tick of attack work.
    virtual void Attack() = 0;
    /// One tick in Dead.
    virtual void Dead() = 0;
    /// Takes `DamageAmount` off the monster's health.
    virtual void RecieveDamage(T DamageAmount) = 0;
};
