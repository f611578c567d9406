/*
 * Builds a complete skin in memory, so its users need no skin file. MakeSkinTestTexture computes
 * the pixels of a texture, SetSkinTestTexture passes that texture through a PNG stream into an
 * element's image, and MakeSkinTestSkin calls both while it fills a new skin with properties,
 * groups and elements. Textures travel as raw pointers that SetSkinTestTexture takes over; the
 * finished skin is the caller's to free.
 */
#pragma once
// Test skins and textures of our own, shared by the skin tests, the skin-stream fuzz target
// and the element benchmark.

#include "controls/lookandfeel/dxSkinsCore.h"

#include <initializer_list>

// A texture of cells side by side (or one above the other), each filled with its colour
// (0xAARRGGBB), with a one-pixel darker rim so the nine parts can be told apart.
inline TdxPNGImage* MakeSkinTestTexture(Integer ACellWidth, Integer ACellHeight, std::initializer_list<Cardinal> ACellColors,
                                        bool AVertical = false) {
    Integer cells = Integer(ACellColors.size());
    // Three 4x4 cells give a 12x4 texture side by side, or a 4x12 one when AVertical is set.
    Integer width = AVertical ? ACellWidth : ACellWidth * cells, height = AVertical ? ACellHeight * cells : ACellHeight;
    TRGBColors bits(std::size_t(width) * height);
    Integer index = 0;
    for (Cardinal argb : ACellColors) {
        for (Integer y = 0; y < ACellHeight; ++y)
            for (Integer x = 0; x < ACellWidth; ++x) {
                bool rim = x == 0 || y == 0 || x == ACellWidth - 1 || y == ACellHeight - 1;
                Byte a = Byte(argb >> 24), scale = rim ? 2 : 1;
                // Halves the colour on the rim, then premultiplies it by the alpha, which the rim
                // keeps whole. For 0x80A0A0A0 a channel is 160 and the alpha 128: inside the cell
                // 160 * 128 / 255 gives 80, on the rim 80 * 128 / 255 gives 40.
                auto channel = [&](Integer shift) { return Byte(((argb >> shift) & 0xFF) / scale * a / 255); };
                Integer px = AVertical ? x : index * ACellWidth + x, py = AVertical ? index * ACellHeight + y : y;
                // Blue is the lowest byte of the colour, so shifts 0, 8 and 16 fill blue, green
                // and red in turn.
                bits[std::size_t(py) * width + px] = TRGBQuad{channel(0), channel(8), channel(16), a};
            }
        ++index;
    }
    return new TdxPNGImage(width, height, bits, true);
}

// Deletes ATexture on return, even when saving or loading throws, so pass a fresh image and don't
// use it again.
inline void SetSkinTestTexture(TdxSkinImage* AImage, TdxPNGImage* ATexture) {
    std::unique_ptr<TdxPNGImage> texture(ATexture);
    TMemoryStream png;
    texture->SaveToStream(&png);
    // Saving leaves the position at the end, where loading would find no data.
    png.SetPosition(0);
    AImage->LoadFromStream(&png);
}

// A skin using every property class, images, a glyph, borders and alternate attributes.
inline TdxSkin* MakeSkinTestSkin(const String& AName = u"Harbour") {
    auto* skin = new TdxSkin(AName);
    skin->Details()->SetDisplayName(AName + u" (test)");
    skin->Details()->SetGroupName(u"Tests");
    skin->Details()->SetNotes(u"Notes \u0416\u4E2D");
    skin->Details()->ResetIcon(sis16);
    skin->Details()->ResetIcon(sis48);
    skin->AddColor(u"FormColor", TColor(0x00C08040));
    skin->AddColor(u"TextColor", clDefault);
    skin->AddPropertyInteger(u"ScrollBarWidth", 17);
    skin->AddPropertyBool(u"UseRounded", true);
    static_cast<TdxSkinRectProperty*>(skin->AddProperty(u"Padding", TdxSkinRectProperty::StaticClass()))->SetValue({1, 2, 3, 4});
    static_cast<TdxSkinSizeProperty*>(skin->AddProperty(u"GripSize", TdxSkinSizeProperty::StaticClass()))->SetValue({12, 14});
    static_cast<TdxSkinStringProperty*>(skin->AddProperty(u"Author", TdxSkinStringProperty::StaticClass()))->SetValue(u"Docks");
    static_cast<TdxSkinWideStringProperty*>(skin->AddProperty(u"Motto", TdxSkinWideStringProperty::StaticClass()))
        ->SetValue(u"\u03A9 waves");
    auto* border = static_cast<TdxSkinBorder*>(skin->AddProperty(u"Edge", TdxSkinBorder::StaticClass()));
    border->SetColor(TColor(0x00336699));
    border->SetThin(2);
    static_cast<TdxSkinBorders*>(skin->AddProperty(u"Frame", TdxSkinBorders::StaticClass()))->Top()->SetColor(clBlack);

    TdxSkinControlGroup* common = skin->AddGroup(u"Common");
    // TColor keeps red in its low byte, so this is pure blue; the texture cells below use the
    // opposite order, 0xAARRGGBB.
    common->AddPropertyColor(u"LinkColor", TColor(0x00FF0000));
    TdxSkinElement* button = common->AddElement(u"Button");
    // Five states for the five cells of the texture; keep the two lists the same length when
    // adding a state.
    button->Image()->SetStates({esNormal, esHot, esPressed, esDisabled, esFocused});
    SetSkinTestTexture(button->Image(),
                       MakeSkinTestTexture(12, 10, {0xFFE0E0E0, 0xFFB0D0F0, 0xFF6090C0, 0x80A0A0A0, 0xFFF0D060}));
    // Margins of 3 leave a 6x4 centre in each 12x10 cell, and the one-pixel rim lies wholly inside
    // them.
    button->Image()->Margins()->SetMargin({3, 3, 3, 3});
    button->Image()->SetGradientBeginColor(clNone);
    button->Glyph()->SetStates({esNormal, esHot});
    SetSkinTestTexture(button->Glyph(), MakeSkinTestTexture(4, 4, {0xFF202020, 0xFF2040A0}));
    button->Glyph()->SetStretch(smNoResize);
    button->Borders()->Left()->SetColor(TColor(0x00404040));
    button->Borders()->Bottom()->SetThin(2);
    button->Borders()->Bottom()->SetColor(TColor(0x00202020));
    button->ContentOffset()->SetRect({2, 2, 2, 2});
    button->MinSize()->SetSize({16, 16});
    button->SetTextColor(TColor(0x00101010));
    button->SetAlpha(200);
    TdxSkinAlternateImageAttributes* hot = button->AddAlternateImageAttributes(esHot);
    hot->SetGradientBeginColor(TColor(0x00FFE0C0));
    hot->SetGradientEndColor(TColor(0x00C08040));
    hot->SetGradient(gmVertical);
    hot->Borders()->Left()->SetColor(clBlack);
    hot->BordersInner()->Top()->SetColor(clWhite);
    hot->ContentOffsets()->SetRect({1, 1, 1, 1});

    // Unlike the button, this element gets no texture, only a colour, a gradient and image
    // settings.
    TdxSkinElement* panel = common->AddElement(u"GroupPanel");
    panel->SetColor(TColor(0x00F0F0F0));
    panel->Image()->SetGradientBeginColor(TColor(0x00FFFFFF));
    panel->Image()->SetGradientEndColor(TColor(0x00D0D0D0));
    panel->Image()->SetGradient(gmForwardDiagonal);
    panel->Image()->SetImageLayout(ilVertical);
    panel->Image()->SetStretch(smTile);
    panel->Image()->SetImageCount(2);

    TdxSkinControlGroup* grid = skin->AddGroup(u"Grid");
    grid->AddElement(u"Header")->SetColor(TColor(0x00808080));
    return skin;
}
