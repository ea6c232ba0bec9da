#pragma once

#include <gtest/gtest.h>

#include "failure/failure.h"

// Expects `statement` to raise failure `number`.
#define EXPECT_FAILURE(statement, expectedNumber)                                          \
  do {                                                                                     \
    try {                                                                                  \
      statement;                                                                           \
      ADD_FAILURE() << "no failure from " #statement;                                      \
    } catch (const ::quentar::Failure& failure) {                                          \
      EXPECT_EQ(failure.number(), expectedNumber) << #statement << ": " << failure.what(); \
    }                                                                                      \
  } while (false)
