// Status and call tags: short texts that name a selcall menu's status numbers
// (0-9) and call numbers (00-99). One table of 110 entries serves all menus.
#pragma once

// The editors of the selcall page's STATUS NUMBER and CALL NUMBER fields for
// menu `menu` (0-7): choose a number, then edit its tag's text. A new number
// takes the first free entry while there is room; a text left blank removes
// the tag.
void edit_status_tag(int menu);
void edit_call_tag(int menu);

// The STATUS & CALL TAG screen: lists the menu's tags until Esc.
void show_tag_screen(int menu);

// Frees the tags of a deleted menu and renumbers those of the menus after it,
// which have moved down by one.
void remove_menu_tags(int menu);

// True when another tag may be added: the memory line has room and the table
// holds fewer than 110 tags.
bool tag_room_left();
