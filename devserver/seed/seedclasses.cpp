/*
 * Supplies the seeded classes as class text: system classes, a demo application, a demo form and
 * templates for new classes. Nothing is stored here; each function returns a string in the
 * indented form that ClassText::write parses, and only the system text has a generated part,
 * appended from the form class table. The texts depend on each other by name: demo and template
 * classes inherit from system classes, and the template list refers to classes of the template
 * text. A renamed class must therefore be changed wherever another text names it.
 */
#include "devserver/seed/seedclasses.h"

#include "devserver/seed/formserverclasses.h"

namespace devserver::seed {

// Joins a fixed text with the generated control classes. The fixed part has to contain
// %Library.TMPersistent, because each generated class names it as its superclass. The call can
// throw: formServerClasses() raises std::runtime_error when the built-in table cannot be opened,
// and a table the reader refuses fails here as well, so the caller gets either the complete text
// or none. Class names are written in full, with %Library in front, since ClassText::write stores
// a definition under the name as it stands in the text.
QByteArray systemClasses()
{
    // Superclasses stand above their subclasses. Most method bodies only return a fixed value:
    // %Save answers 1, and Next answers 0, so a loop over rows ends at once. SetMultiProperty does
    // real work: it walks names from 1 to its length and sets each property from the value at the
    // same position, so both lists must run in parallel; an empty names list changes nothing.
    // Bodies carry two spaces after the bar, because one is cut and the code line needs the other
    // to avoid being read as a label. The sequence )" would end the literal.
    return R"(
class %Library.RegisteredObject
  Description = The base of every object class.
  Abstract = 1
  method %New
    ClassMethod = 1
    FormalSpec = initvalue:%String
    ReturnType = %Library.RegisteredObject
    |  q ""
  method %Close
    ReturnType = %Library.Status
    |  q 1
  method %ClassName
    ClassMethod = 1
    FormalSpec = full:%Boolean=0
    ReturnType = %Library.String
    |  q ""

class %Library.SwizzleObject
  Super = %Library.RegisteredObject
  Abstract = 1
  method %Save
    ReturnType = %Library.Status
    |  q 1

class %Library.Persistent
  Description = The base of classes whose objects are stored in the database.
  Super = %Library.SwizzleObject
  ClassType = persistent
  Abstract = 1
  parameter EXTENTQUERYSPEC
  method %OpenId
    ClassMethod = 1
    FormalSpec = id:%String,concurrency:%Integer=-1,&sc:%Library.Status
    ReturnType = %Library.Persistent
    |  q ""
  method %ExistsId
    ClassMethod = 1
    FormalSpec = id:%String
    ReturnType = %Library.Boolean
    |  q 0
  method %DeleteId
    ClassMethod = 1
    FormalSpec = id:%String
    ReturnType = %Library.Status
    |  q 1
  query Extent
    Type = %Library.ExtentSQLQuery
    P ROWSPEC = ID:%String
    P CONTAINID = 1

class %Library.SerialObject
  Description = The base of classes whose objects are stored inside the objects that hold them.
  Super = %Library.SwizzleObject
  ClassType = serial
  Abstract = 1

class %Library.DataType
  Description = The base of the data type classes.
  ClassType = datatype
  Abstract = 1
  method IsValid
    ClassMethod = 1
    FormalSpec = %val:%String
    ReturnType = %Library.Status
    |  q 1

class %Library.String
  Super = %Library.DataType
  ClientDataType = VARCHAR
  OdbcType = VARCHAR
  parameter MAXLEN
    Default = 50
  parameter PATTERN
  parameter VALUELIST
  parameter DISPLAYLIST

class %Library.Name
  Super = %Library.String
  parameter MAXLEN
    Default = 25

class %Library.Char
  Super = %Library.String
  OdbcType = CHAR

class %Library.Integer
  Super = %Library.DataType
  ClientDataType = INTEGER
  OdbcType = INTEGER
  parameter MINVAL
  parameter MAXVAL

class %Library.SmallInt
  Super = %Library.Integer
  OdbcType = SMALLINT

class %Library.TinyInt
  Super = %Library.Integer
  OdbcType = TINYINT

class %Library.BigInt
  Super = %Library.Integer
  OdbcType = BIGINT

class %Library.Boolean
  Super = %Library.DataType
  ClientDataType = BOOLEAN
  OdbcType = BIT

class %Library.Numeric
  Super = %Library.DataType
  ClientDataType = NUMERIC
  OdbcType = NUMERIC
  parameter SCALE
    Default = 2

class %Library.Currency
  Super = %Library.Numeric
  ClientDataType = CURRENCY
  OdbcType = CURRENCY

class %Library.Float
  Super = %Library.DataType
  ClientDataType = DOUBLE
  OdbcType = DOUBLE

class %Library.Date
  Super = %Library.DataType
  ClientDataType = DATE
  OdbcType = DATE
  parameter FORMAT

class %Library.Time
  Super = %Library.DataType
  ClientDataType = TIME
  OdbcType = TIME

class %Library.TimeStamp
  Super = %Library.DataType
  ClientDataType = TIMESTAMP
  OdbcType = TIMESTAMP

class %Library.Binary
  Super = %Library.DataType
  ClientDataType = BINARY
  OdbcType = VARBINARY
  parameter MAXLEN
    Default = 50

class %Library.List
  Super = %Library.DataType
  ClientDataType = LIST
  OdbcType = VARCHAR

class %Library.Status
  Super = %Library.String
  ClientDataType = STATUS

class %Library.GlobalCharacterStream
  Description = A character stream kept in a global.
  Super = %Library.RegisteredObject
  ClassType = stream
  ClientDataType = CHARACTERSTREAM
  method Write
    FormalSpec = data:%String
    ReturnType = %Library.Status
    |  q 1
  method Read
    FormalSpec = &len:%Integer
    ReturnType = %Library.String
    |  q ""

class %Library.GlobalBinaryStream
  Description = A binary stream kept in a global.
  Super = %Library.RegisteredObject
  ClassType = stream
  ClientDataType = BINARYSTREAM

class %Library.CacheStorage
  Description = The default storage of persistent classes.
  Super = %Library.RegisteredObject
  Abstract = 1

class %Library.CacheSQLStorage
  Description = Storage mapped onto existing globals through SQL maps.
  Super = %Library.RegisteredObject
  Abstract = 1

class %Library.CacheSerialState
  Description = The storage of serial classes.
  Super = %Library.RegisteredObject
  Abstract = 1

class %Library.Query
  Description = A class query whose rows come from code.
  Super = %Library.RegisteredObject
  Abstract = 1

class %Library.SQLQuery
  Description = A class query whose rows come from an SQL statement.
  Super = %Library.Query
  Abstract = 1

class %Library.ExtentSQLQuery
  Super = %Library.SQLQuery
  Abstract = 1

class %Projection.AbstractProjection
  Description = The base of the projection classes.
  Super = %Library.RegisteredObject
  Abstract = 1
  method CreateProjection
    ClassMethod = 1
    FormalSpec = classname:%String,&parameters:%String
    ReturnType = %Library.Status
    |  q 1
  method RemoveProjection
    ClassMethod = 1
    FormalSpec = classname:%String,&parameters:%String
    ReturnType = %Library.Status
    |  q 1

class %Projection.Java
  Description = Projects the class as a Java class.
  Super = %Projection.AbstractProjection
  parameter ROOTDIR
    Description = The folder the Java files are written below.
    Type = STRING
  parameter NEWCOLLECTIONS
    Description = Whether collections are projected with the newer collection classes.
    Type = BOOLEAN
    Default = 1
  parameter PRIMARYCOLLECTIONS
    Type = STRING
    Flags = ENUM
    Constraint = java.util.List,java.util.Map
  parameter MAKE
    Description = Whether the projected files are compiled.
    Type = BOOLEAN
    Default = 0

class %Projection.CPP
  Description = Projects the class as a C++ class.
  Super = %Projection.AbstractProjection
  parameter ROOTDIR
    Description = The folder the C++ files are written below.
    Type = STRING
  parameter CPPVERSION
    Type = INTEGER
    Default = 11

class %Projection.Monitor
  Description = Registers the class with the system monitor.
  Super = %Projection.AbstractProjection

class %Dictionary.ClassDefinition
  Description = The definition of a class.
  Super = %Library.RegisteredObject
  query Summary
    Type = %Library.Query
    P ROWSPEC = Name:%String,Super:%String,TimeChanged:%String,System:%Integer

class %Library.ClassDefinition
  Description = The definition of a class, as older clients name it.
  Super = %Library.RegisteredObject
  query ClassInfo
    Type = %Library.Query
    P ROWSPEC = Name:%String,Super:%String,Hidden:%Boolean,Datatype:%Boolean,System:%Integer,Final:%Boolean,Persistent:%Boolean,Serial:%Boolean,TimeChanged:%String,SqlTableName:%String,Abstract:%Boolean

class %Library.CompiledClass
  Description = A compiled class.
  Super = %Library.RegisteredObject
  query IndexInfo
    Type = %Library.Query
    FormalSpec = classname:%String
    P ROWSPEC = IndexName:%String,Properties:%String,Type:%String,PrimaryKey:%Boolean,Unique:%Boolean

class %CSP.Apps
  Description = The server page applications and their files.
  Super = %Library.RegisteredObject
  query CSPAppList
    Type = %Library.Query
    P ROWSPEC = AppUrl:%String,NameSpace:%String,Path:%String
  query CSPFileSet
    Type = %Library.Query
    FormalSpec = app:%String
    P ROWSPEC = Name:%String,Type:%String,Size:%Integer

class %CSP.Page
  Description = The base of server pages written as classes.
  Super = %Library.RegisteredObject
  Abstract = 1

class %Library.ResultSet
  Description = Runs a class query and hands out its rows.
  Super = %Library.RegisteredObject
  method Execute
    ReturnType = %Library.Status
    |  q 1
  method Next
    ReturnType = %Library.Boolean
    |  q 0
  method GetData
    FormalSpec = n:%Integer
    ReturnType = %Library.String
    |  q ""

class %Library.TLProject
  Description = Server support of the studio: designed forms, relationships and time stamps.
  Super = %Library.RegisteredObject
  method IsTolvanForm
    ClassMethod = 1
    FormalSpec = classname:%String
    ReturnType = %Library.Boolean
    |  q 0
  method IsWebForm
    ClassMethod = 1
    FormalSpec = classname:%String
    ReturnType = %Library.Boolean
    |  q 0
  method IsParentClass
    ClassMethod = 1
    FormalSpec = classname:%String,parent:%String
    ReturnType = %Library.Boolean
    |  q 0
  method GetRelationshipInfo
    ClassMethod = 1
    FormalSpec = classname:%String,name:%String
    ReturnType = %Library.List
    |  q ""
  method TS
    ClassMethod = 1
    FormalSpec = name:%String
    ReturnType = %Library.String
    |  q ""

class %Library.MApplication
  Description = The running application of designed forms.
  Super = %Library.RegisteredObject
  property ClientState
    Type = %Library.String
    MultiDimensional = 1

class %Library.TMForm
  Description = A form of the application as the server sees it.
  Super = %Library.RegisteredObject
  property Caption
    Type = %Library.String

class %Library.TMPersistent
  Description = The base of persistent classes that designed forms edit.
  Super = %Library.Persistent
  Abstract = 1
  method GetObjOref
    Description = The object whose reference an event's arguments carry.
    ClassMethod = 1
    FormalSpec = reference:%String
    |  q $zobjref(reference)
  method SetMultiProperty
    Description = Sets the properties named in names to values; kinds 1 marks a reference to another object.
    FormalSpec = names:%List,values:%List,kinds:%List
    |  n i
    |  f i=1:1:$ll(names) s $property(##this,$lg(names,i))=$lg(values,i)
    |  q

class %Library.TMFormClass
  Description = The base of classes that hold a designed Windows form.
  Super = %Library.RegisteredObject
  Abstract = 1
  IncludeCode = %TLVCL
  property Form
    Type = %Library.TMForm

class %Library.TMWebFormClass
  Description = The base of classes that hold a designed web form.
  Super = %Library.RegisteredObject
  Abstract = 1
  property Form
    Type = %Library.TMForm
)" + formServerClasses();
}

// Classes that between them use most forms of class text: serial and persistent classes, a list
// collection, a calculated property, a relationship, a query, indexes, a trigger, XData and a
// foreign key. Properties give their SequenceNumber, while methods, indexes and the rest leave it
// to the numbering in ClassText::write. Demo.Employee starts again at 1, since numbers are counted
// per class and not along the inheritance chain.
QByteArray demoClasses()
{
    // Company.Employees and Employee.Company name each other as Inverse, one with cardinality many
    // and one with one; renaming either side means changing both. AgeGet returns an empty string
    // without a DOB. Otherwise operators run from left to right, so the days lived are divided by
    // 365.25 and the fraction is dropped: 14610 days give 40, 14609 give 39. Raise also cuts the
    // fraction: a Salary of 1001 raised by 5 is 105105\100, which gives 1051. The trigger's Code
    // value contains '=' itself, which works because lines split at the first one only.
    return R"(
class Demo.Address
  Description = A postal address, kept inside the objects that use it.
  Super = %SerialObject
  property Street
    Type = %String
    SequenceNumber = 1
    P MAXLEN = 80
  property City
    Type = %String
    SequenceNumber = 2
  property Zip
    Type = %String
    SequenceNumber = 3
    P MAXLEN = 10

class Demo.Phone
  Description = A telephone number, kept inside the objects that use it.
  Super = %SerialObject
  property Kind
    Type = %String
    SequenceNumber = 1
    P CAPTION = Kind
  property Number
    Type = %String
    SequenceNumber = 2
    P MAXLEN = 30

class Demo.Person
  Description = A person known to the demo application.
  Super = %Persistent
  ProcedureBlock = 1
  property Name
    Type = %String
    Required = 1
    SequenceNumber = 1
    P MAXLEN = 80
    P CAPTION = Full name
  property DOB
    Type = %Date
    SequenceNumber = 2
    P CAPTION = Date of birth
  property Home
    Type = Address
    SequenceNumber = 3
  property Age
    Type = %Integer
    Calculated = 1
    SequenceNumber = 4
  property Employer
    Type = Company
    SequenceNumber = 5
  property Phones
    Type = Phone
    Collection = list
    SequenceNumber = 6
  parameter EXTENTQUERYSPEC
    Default = Name
  method AgeGet
    ReturnType = %Integer
    |  q:..DOB="" ""
    |  q +$h-..DOB\365.25
  method Greet
    FormalSpec = greeting:%String="Hello"
    ReturnType = %String
    |  q greeting_", "_..Name
  query ByName
    Type = %SQLQuery
    FormalSpec = name:%String
    SqlQuery = SELECT ID,Name,DOB FROM Demo.Person WHERE Name %STARTSWITH :name ORDER BY Name
    P ROWSPEC = ID:%String,Name:%String,DOB:%Date
    P CONTAINID = 1
  index NameIdx
    Properties = Name

class Demo.Company
  Description = A company and the people it employs.
  Super = %Persistent
  property Name
    Type = %String
    Required = 1
    SequenceNumber = 1
  property Employees
    Type = Employee
    Relationship = 1
    Cardinality = many
    Inverse = Company
    SequenceNumber = 2
  index NameIdx
    Properties = Name
    Unique = 1
  trigger LogInsert
    Event = INSERT
    Time = AFTER
    Code = s ^Demo.Log($i(^Demo.Log))=$lb("insert",{ID})
  xdata Notes
    MimeType = text/plain
    | Companies are kept by name; the name is unique.

class Demo.Employee
  Description = A person working for a company.
  Super = Person
  property Title
    Type = %String
    SequenceNumber = 1
  property Salary
    Type = %Integer
    SequenceNumber = 2
    P MINVAL = 0
  property Company
    Type = Company
    Relationship = 1
    Cardinality = one
    Inverse = Employees
    SequenceNumber = 3
  foreignkey CompanyFK
    Properties = Company
    ReferencedClass = Demo.Company
  method Raise
    FormalSpec = percent:%Numeric
    |  s ..Salary=..Salary*(100+percent)\100
    |  q 1
)";
}

// One class whose form design is kept as text inside a method. The design lines are comments
// between #if 0 and #endif, so compiling the method produces no code from them; the stored source
// of DesignDefinition is where the design lives. The superclass is %Library.TMFormClass from the
// system text, which brings the include with the binding macros.
QByteArray demoFormClasses()
{
    // The directives have one space after the bar and so start in the first column; the design
    // lines have two and keep a leading space before the semicolon. Spaces after the semicolon
    // survive too and show the nesting, as with N1 and N2 inside MainMenu1. Each object needs its
    // own end: seven objects, seven ends, the last one closing DesignForm. Lines such as Left = 16
    // are not taken for keywords, because ClassText::write handles the bar before it looks for
    // '='. Likewise #if is not skipped as a comment, since the line begins with the bar.
    return R"(
class Demo.PersonForm
  Description = A small designed form of the demo application.
  Super = %Library.TMFormClass
  method DesignDefinition
    | #if 0
    |  ;object DesignForm: TDesignForm
    |  ;  Left = 0
    |  ;  Top = 0
    |  ;  Width = 360
    |  ;  Height = 200
    |  ;  Caption = 'Person'
    |  ;  Menu = MainMenu1
    |  ;  object Label1: CLabel
    |  ;    Left = 16
    |  ;    Top = 20
    |  ;    Width = 31
    |  ;    Height = 13
    |  ;    Caption = 'Name:'
    |  ;  end
    |  ;  object Edit1: CEdit
    |  ;    Left = 64
    |  ;    Top = 16
    |  ;    Width = 200
    |  ;    Height = 21
    |  ;    TabOrder = 0
    |  ;  end
    |  ;  object Button1: CButton
    |  ;    Left = 64
    |  ;    Top = 52
    |  ;    Width = 75
    |  ;    Height = 25
    |  ;    Caption = 'Greet'
    |  ;    TabOrder = 1
    |  ;    OnClick = Button1Click
    |  ;  end
    |  ;  object MainMenu1: CMainMenu
    |  ;    Left = 296
    |  ;    Top = 16
    |  ;    object N1: CMenuItem
    |  ;      Caption = '&File'
    |  ;    end
    |  ;    object N2: CMenuItem
    |  ;      Caption = '&Help'
    |  ;    end
    |  ;  end
    |  ;end
    | #endif
)";
}

// Sample classes that classTemplates() refers to by name. They are complete definitions in their
// own right, written in the same class text as the others, so a change here must still parse as a
// class and keep the names that the list uses.
QByteArray templateClasses()
{
    // EXTENTQUERYSPEC and NameIdx in Template.Persistent both refer to the property Name, so
    // renaming that property means changing all three places. The MAXLEN values of 120 and 80 are
    // set on the properties and differ from the default of 50 that %Library.String declares.
    // Describe returns an empty string, leaving the real text to inheriting classes.
    return R"(
class Template.Persistent
  Description = A stored class: objects saved in the database, found by their ID or by name.
  Super = %Persistent
  property Name
    Type = %String
    SequenceNumber = 1
    P MAXLEN = 120
  parameter EXTENTQUERYSPEC
    Default = Name
  index NameIdx
    Properties = Name

class Template.Serial
  Description = A serial class: its objects are kept inside the objects that use them.
  Super = %SerialObject
  property Name
    Type = %String
    SequenceNumber = 1
    P MAXLEN = 80

class Template.Abstract
  Description = An abstract class: the common members of the classes that inherit from it.
  Super = %RegisteredObject
  Abstract = 1
  method Describe
    ReturnType = %String
    |  q ""
)";
}

// Pairs each template class with a title and a one-line description. The entries are plain strings
// that nothing here checks against the template text, so a new template needs both a class in
// templateClasses() and an entry in this list.
QList<TemplateEntry> classTemplates()
{
    // The middle string is the class name and must match the template text exactly; the order of
    // the entries is the order callers receive.
    return {
        {"Persistent class", "Template.Persistent", "A class whose objects are stored in the database."},
        {"Serial class", "Template.Serial", "A class whose objects are kept inside other objects."},
        {"Abstract class", "Template.Abstract", "A class that other classes inherit from."},
    };
}

} // namespace devserver::seed
