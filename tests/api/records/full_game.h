/*
 * Builds one catalogue game with every field set to a non-default value, and compares two games by
 * their written JSON. The game record tests write this game, read it back and compare the two, so
 * any field the writer or reader drops shows up as a difference.
 */
#pragma once

#include <gtest/gtest.h>

#include "api/records/game_record.h"

// A catalogue game with every field set, for the tests of the records made from one.
namespace korvane {

inline GameListPcVo FullGame() {
    GameListPcVo game;
    game.id = 730;
    game.gameName = L"\u53cd\u6050\u7cbe\u82f1";
    game.englishName = L"Counter \"Strike\"";
    game.icon = L"https://img/icon.png";
    game.icon2 = L"https://img/icon2.png";
    game.platform = 1;
    game.packageId = L"730";
    game.pcBackgroundImg = L"https://img/bg.webp";
    game.freeStatus = 1;
    game.digitalDistribution = 2;
    game.distributionType = 1;
    game.regionRequired = 2;
    game.downloadUrl = L"https://store/app/730";
    // The startup entry is built from seven values in member order, and the round-trip test
    // expects seven keys in its written object.
    game.startup = {PcStartupVo{1, L"CS.lnk", L"C:\\Games\\cs2.exe", 1, L"730", 1, 2}};
    game.status = 1;
    // A non-ASCII region name sends the round trip through the UTF-16 and UTF-8 conversion.
    game.accelerationServerVos = {{L"11", L"\u4e9a\u6d32", L"AS"}, {L"12", L"Europe", L"EU"}};
    game.pcRegistry = {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Valve\\cs2", L"InstallPath", L"REG_SZ"};
    game.releaseArea = 1;
    game.tool = 100;
    game.syncAcceleration = {1, 101};
    return game;
}

inline void ExpectSameGame(const GameListPcVo& a, const GameListPcVo& b) {
    // Comparing the ToJson output checks every written field at once; a field ToJson does not
    // write is not compared.
    EXPECT_EQ(GameListPcVo::ToJson(a), GameListPcVo::ToJson(b));
}

}  // namespace korvane
