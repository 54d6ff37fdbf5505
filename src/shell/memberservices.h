#pragma once

class TClassOperations;
class TInheritance;
class TMemberCommands;

// What the member area (editors/memberedit/view, TMemberArea) offers the others: the member
// commands (new, delete, override members) with the inheritance they read.
class TMemberService
{
public:
    virtual ~TMemberService() = default;

    virtual TInheritance &MemberInheritance() const = 0;
    virtual TMemberCommands &MemberCommands() const = 0;
};

// What the class operations area (editors/classops/gui, TClassOpsArea) offers the others: copy,
// rename, delete, new from a template, paste members.
class TClassOpsService
{
public:
    virtual ~TClassOpsService() = default;

    virtual TClassOperations &ClassOperations() const = 0;
};
