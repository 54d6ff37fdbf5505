#pragma once
// Code insight over the studio's class model: classes are found among the loaded classes, read
// from the server when first needed, and members collected with their superclasses'.

#include "editors/insight/infertype.h"

class TInheritance;
class TWorkspace;

// A model whose lookups go to the workspace's classes (the workspace must outlive it); superclass
// problems are collected silently. Loading a class may raise the class model's error.
TInsightModel ServerInsightModel(TWorkspace &workspace, TInheritance &inheritance);
