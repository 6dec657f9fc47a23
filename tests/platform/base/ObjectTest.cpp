/*
 * Covers class information, creation by class reference, the registry of class names, assignment
 * between persistent objects and name comparison. Four small classes supply the cases: a shape, a
 * descendant of it, an abstract class and one without a default constructor. The registry is
 * shared by the whole process, so the tests that register classes take them out again, and the
 * first of them expects to find the square unregistered.
 */
#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/base/Object.h"

using namespace velmora;

namespace {

class TObjTestShape : public TPersistent {
  VELMORA_CLASS(TObjTestShape, TPersistent)

 public:
  int Sides = 0;

 protected:
  // Runs on the source and writes into Dest. The cast also accepts descendants of the shape; for
  // anything else the inherited version reports the error.
  void AssignTo(TPersistent* Dest) override
  {
    if (auto* shape = dynamic_cast<TObjTestShape*>(Dest)) {
      shape->Sides = Sides;
      return;
    }
    inherited::AssignTo(Dest);
  }
};

// Sets Sides to 4, so a test can tell that this constructor really ran or that the value was
// copied from a square.
class TObjTestSquare : public TObjTestShape {
  VELMORA_CLASS(TObjTestSquare, TObjTestShape)

 public:
  TObjTestSquare() { Sides = 4; }
};

// The pure virtual method means no instance can exist, so its class information must refuse to
// create one.
class TObjTestAbstract : public TPersistent {
  VELMORA_CLASS(TObjTestAbstract, TPersistent)

 public:
  virtual void Draw() = 0;
};

// The constructor needs an argument, so the class cannot be created from its class information.
// The owner is only referred to, not owned, and must outlive this object.
class TObjTestOther : public TPersistent {
  VELMORA_CLASS(TObjTestOther, TPersistent)

 public:
  explicit TObjTestOther(TPersistent* owner) : FOwner(owner) {}

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

}  // namespace

TEST(ObjectClassInfo, NamesParentsAndInheritance)
{
  TObjTestSquare square;
  EXPECT_EQ(square.ClassName(), QStringLiteral("TObjTestSquare"));
  EXPECT_EQ(square.ClassParent(), TObjTestShape::StaticClass());
  EXPECT_EQ(TObjTestShape::StaticClass()->ClassParent(), TPersistent::StaticClass());
  EXPECT_EQ(TPersistent::StaticClass()->ClassParent(), TObject::StaticClass());
  EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
  EXPECT_TRUE(square.InheritsFrom(TPersistent::StaticClass()));
  EXPECT_TRUE(square.InheritsFrom(TObject::StaticClass()));
  // Inheritance runs one way: a parent does not inherit from its child.
  EXPECT_FALSE(TObjTestShape::StaticClass()->InheritsFrom(TObjTestSquare::StaticClass()));
  EXPECT_TRUE(square.ClassType()->InheritsFrom(u"tobjtestshape"));
  EXPECT_TRUE(square.ClassNameIs(u"TOBJTESTSQUARE"));
  // Compares the object's own class name only, ignoring case; an ancestor's name does not match.
  EXPECT_FALSE(square.ClassNameIs(u"TObjTestShape"));
}

TEST(ObjectClassInfo, VirtualConstruction)
{
  // The result of Create belongs to the caller, and the smart pointer's deleter frees it.
  std::unique_ptr<TObject, TObjectFree> made(TObjTestShape::StaticClass()->Create());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ClassType(), TObjTestShape::StaticClass());

  std::unique_ptr<TObject, TObjectFree> square(TObjTestSquare::StaticClass()->Create());
  EXPECT_EQ(static_cast<TObjTestSquare*>(square.get())->Sides, 4);

  EXPECT_FALSE(TObjTestAbstract::StaticClass()->CanCreate());
  EXPECT_THROW(TObjTestAbstract::StaticClass()->Create(), EInvalidOperation);
  EXPECT_FALSE(TObjTestOther::StaticClass()->CanCreate());
}

TEST(ObjectClassRegistry, RegisterFindUnregister)
{
  EXPECT_EQ(GetClass(QStringLiteral("TObjTestSquare")), nullptr);
  RegisterClasses({TObjTestSquare::StaticClass()});
  EXPECT_EQ(GetClass(QStringLiteral("tobjtestsquare")), TObjTestSquare::StaticClass());
  // Ancestors up to TPersistent come along; TObject does not.
  EXPECT_EQ(FindClass(QStringLiteral("TObjTestShape")), TObjTestShape::StaticClass());
  EXPECT_EQ(FindClass(QStringLiteral("TPersistent")), TPersistent::StaticClass());
  EXPECT_EQ(GetClass(QStringLiteral("TObject")), nullptr);
  RegisterClass(TObjTestSquare::StaticClass());  // again: nothing happens

  try {
    FindClass(QStringLiteral("TNoSuchClass"));
    FAIL() << "FindClass of an unknown name must raise";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Class TNoSuchClass not found"));
    // Handlers for the more general filer error therefore catch a missing class as well.
    EXPECT_TRUE(e.InheritsFrom(QStringLiteral("EFilerError")));
  }

  // Registering the square brought in the shape, so both are removed; unregistering one does not
  // take out its parent.
  UnRegisterClass(TObjTestSquare::StaticClass());
  UnRegisterClass(TObjTestShape::StaticClass());
  EXPECT_EQ(GetClass(QStringLiteral("TObjTestSquare")), nullptr);
  EXPECT_EQ(GetClass(QStringLiteral("TObjTestShape")), nullptr);
}

TEST(ObjectClassRegistry, DuplicateNameOfAnotherClassRaises)
{
  // Static, so that the class information lives as long as the registry might refer to it. It
  // reuses the square's name but is a different class.
  static const TClassInfo impostor(QStringLiteral("TObjTestSquare"), TPersistent::StaticClass(), nullptr,
                                   &TObject::DeclareProperties);
  RegisterClass(TObjTestSquare::StaticClass());
  try {
    RegisterClass(&impostor);
    FAIL() << "a second class under a registered name must raise";
  } catch (const EFilerError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A class named TObjTestSquare already exists"));
  }
  // Removal goes by identity, not by name, so the real square stays registered.
  UnRegisterClass(&impostor);  // not the registered one: nothing happens
  EXPECT_EQ(GetClass(QStringLiteral("TObjTestSquare")), TObjTestSquare::StaticClass());
  UnRegisterClass(TObjTestSquare::StaticClass());
  UnRegisterClass(TObjTestShape::StaticClass());
}

TEST(ObjectPersistent, AssignAndAssignError)
{
  TObjTestShape shape;
  TObjTestSquare square;
  // The square inherits the shape's AssignTo, which accepts a plain shape as destination and
  // copies the 4.
  shape.Assign(&square);
  EXPECT_EQ(shape.Sides, 4);

  TObjTestOther other(nullptr);
  try {
    // The source is a square, but the destination is no shape, so the cast in AssignTo fails and
    // the inherited version raises with both class names.
    other.Assign(&square);
    FAIL() << "assigning unrelated classes must raise";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TObjTestSquare to a TObjTestOther"));
  }
  try {
    // With no source there is no class name to show, so the message says nil instead.
    other.Assign(nullptr);
    FAIL() << "assigning nil must raise";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a nil to a TObjTestOther"));
  }
}

TEST(ObjectPersistent, NamePathFollowsOwners)
{
  TObjTestShape shape;
  TObjTestOther inner(&shape);
  TObjTestOther outer(&inner);
  EXPECT_EQ(shape.GetNamePath(), QStringLiteral("TObjTestShape"));
  // The path starts at the outermost owner: shape owns inner and inner owns outer, giving three
  // names joined by dots.
  EXPECT_EQ(outer.GetNamePath(), QStringLiteral("TObjTestShape.TObjTestOther.TObjTestOther"));
}

TEST(ObjectNames, CaseMappingIsLengthPreserving)
{
  // The sharp s stays one character instead of growing to SS, so a key has as many characters as
  // its name.
  EXPECT_EQ(NameKey(u"Straße"), QStringLiteral("STRAßE"));
  EXPECT_TRUE(SameName(u"memo1", u"MEMO1"));
  EXPECT_TRUE(SameName(u"Строка", u"СТРОКА"));
  EXPECT_FALSE(SameName(u"Memo1", u"Memo2"));
  EXPECT_FALSE(SameName(u"Memo", u"Memo1"));
}
